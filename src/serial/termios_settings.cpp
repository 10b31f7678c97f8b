/*
 * Turns a station's device name and numeric line codes into what a POSIX serial device needs: a
 * path to open, a termios record, the DTR/RTS states and a bound on write stalls. DevicePathFor
 * resolves the name through two small copy helpers. BuildTermios runs the four code-to-flag
 * lookups and builds the record only when every one of them succeeds. ConfigurationTaken then
 * compares that record with what the device reports back. None of the functions keeps state
 * between calls.
 */
#include "serial/termios_settings.h"

#include <cstdio>
#include <cstring>

#include "serial/handshake.h"

namespace vorev {
namespace {

// One row of the table SpeedForBaud scans: a numeric rate and its termios constant.
struct BaudEntry {
    std::uint16_t baud;
    speed_t speed;
};

// SpeedForBaud refuses any rate that is not listed here; it does not round to a nearby rate.
constexpr BaudEntry kBaudTable[] = {
    {50, B50},     {75, B75},       {110, B110},     {134, B134},     {150, B150},   {200, B200},
    {300, B300},   {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400}, {4800, B4800},
    {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600},
};

constexpr char kNullDevicePath[] = "/dev/null";
constexpr char kDeviceFolder[] = "/dev/";
constexpr char kComPortFolder[] = "/dev/ttyS";

// Longest name looked at; anything longer cannot make a path that fits.
constexpr std::size_t kMaxNameScan = kMaxDevicePath;

// Output flush bound: a kernel output buffer of 4096 bytes, at most 12 bits
// per character (start, 8 data, parity, 2 stop).
constexpr std::uint32_t kWriteStallBaseMs = 3000;
// 4096 characters times 12 bits gives 49152 bits; WriteStallLimitMs divides this by the baud rate
// to get the drain time.
constexpr std::uint64_t kOutputBufferBits = std::uint64_t{4096} * 12u;

// The cflag bits ConfigurationTaken checks: character size, stop bits and the three parity bits.
constexpr tcflag_t kComparedFlags = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
// These bits are left out of the comparison for a pseudo-terminal, which reports its own character
// size and no parity.
constexpr tcflag_t kPseudoTerminalForced = CSIZE | PARENB;

// Accepts one to three decimal digits with no leading zero, so the number is 1 to 999. "0", "01",
// "1000" and an empty string are refused.
bool IsComDigits(const char* digits, std::uint32_t* number) {
    if (digits[0] < '1' || digits[0] > '9') return false;
    std::uint32_t value = 0;
    std::size_t i = 0;
    for (; digits[i] != '\0'; ++i) {
        // The length test comes first, so a fourth character fails even when it is a digit.
        if (i >= 3 || digits[i] < '0' || digits[i] > '9') return false;
        value = value * 10u + static_cast<std::uint32_t>(digits[i] - '0');
    }
    *number = value;
    return true;
}

bool IsComName(const char* name, std::uint32_t* number) {
    const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    // Short-circuit order stops at the first mismatch, so a name shorter than three characters
    // fails at its zero byte and nothing past it is read.
    return upper(name[0]) == 'C' && upper(name[1]) == 'O' && upper(name[2]) == 'M' && IsComDigits(name + 3, number);
}

// Copies `text` with its zero byte. Returns false, with `path` unwritten, when text and zero byte
// need more than `size` bytes.
bool Copy(const char* text, char* path, std::size_t size) {
    const std::size_t length = std::strlen(text);
    if (length + 1 > size) return false;
    std::memcpy(path, text, length + 1);
    return true;
}

// Example: "/dev/" and "ttyUSB0" need 5 + 7 + 1 = 13 bytes, so a 12-byte buffer is refused before
// anything is copied.
bool Join(const char* folder, const char* name, char* path, std::size_t size) {
    const std::size_t folderLength = std::strlen(folder);
    const std::size_t nameLength = std::strlen(name);
    if (folderLength + nameLength + 1 > size) return false;
    // The name follows at once, its zero byte with it.
    std::memcpy(path, folder, folderLength);  // NOLINT(bugprone-not-null-terminated-result)
    std::memcpy(path + folderLength, name, nameLength + 1);
    return true;
}

}  // namespace

bool DevicePathFor(const char* name, char* path, std::size_t size, DeviceKind* kind) {
    if (name == nullptr || path == nullptr || size == 0) return false;
    const std::size_t length = strnlen(name, kMaxNameScan);
    // strnlen stops at kMaxNameScan, so a name with no zero byte in its first 256 characters is
    // refused like an empty one. On these early refusals `kind` keeps whatever it held.
    if (length == 0 || length == kMaxNameScan) return false;

    *kind = DeviceKind::kSerial;
    // This test runs before the '/' and COM rules, so only the exact null name maps to the null
    // device.
    if (std::strcmp(name, kNullDeviceName) == 0) {
        *kind = DeviceKind::kNull;
        return Copy(kNullDevicePath, path, size);
    }
    // Any '/' makes the name a path, so "./COM1" is opened as written rather than mapped.
    if (std::strchr(name, '/') != nullptr) return Copy(name, path, size);

    std::uint32_t comNumber = 0;
    if (IsComName(name, &comNumber)) {
        // COM numbers count from 1 and ttyS from 0, so "com12" gives 12 and the path /dev/ttyS11.
        // A negative or truncated snprintf result means the path did not fit.
        const int written = std::snprintf(path, size, "%s%u", kComPortFolder, static_cast<unsigned>(comNumber - 1));
        return written > 0 && static_cast<std::size_t>(written) < size;
    }
    return Join(kDeviceFolder, name, path, size);
}

bool SpeedForBaud(std::uint16_t baud, speed_t* speed) {
    for (const BaudEntry& entry : kBaudTable) {
        if (entry.baud == baud) {
            *speed = entry.speed;
            return true;
        }
    }
    return false;
}

bool CharacterSizeFor(std::uint16_t dataBits, tcflag_t* flags) {
    // Only the low byte counts: 0x0108 is taken as 8 data bits.
    switch (dataBits & 0xFFu) {
        case 5: *flags = CS5; return true;
        case 6: *flags = CS6; return true;
        case 7: *flags = CS7; return true;
        case 8: *flags = CS8; return true;
        default: return false;
    }
}

bool StopBitsFlagsFor(std::uint16_t stopBits, std::uint16_t dataBits, tcflag_t* flags) {
    const bool fiveBitCharacters = (dataBits & 0xFFu) == 5;
    switch (stopBits & 0xFFu) {
        // Code 0 means one stop bit, which is CSTOPB left clear.
        case 0: *flags = 0; return true;
        case 1:
            if (!fiveBitCharacters) return false;
            *flags = CSTOPB;
            return true;
        case 2:
            if (fiveBitCharacters) return false;
            *flags = CSTOPB;
            return true;
        default: return false;
    }
}

bool ParityFlagsFor(std::uint16_t parity, tcflag_t* flags) {
    switch (parity & 0xFFu) {
        case 0: *flags = 0; return true;
        case 1: *flags = PARENB | PARODD; return true;
        case 2: *flags = PARENB; return true;
        case 3: *flags = PARENB | CMSPAR | PARODD; return true;
        case 4: *flags = PARENB | CMSPAR; return true;
        default: return false;
    }
}

bool BuildTermios(const LineSettings& line, termios* out) {
    speed_t speed = B0;
    tcflag_t size = 0;
    tcflag_t stop = 0;
    tcflag_t parity = 0;
    if (!SpeedForBaud(line.baud, &speed) || !CharacterSizeFor(line.dataBits, &size) ||
        !StopBitsFlagsFor(line.stopBits, line.dataBits, &stop) || !ParityFlagsFor(line.parity, &parity)) {
        return false;
    }
    termios settings;
    // The zeroed record leaves every input, output and local mode flag off, which makes the line
    // raw: no echo, no line editing and no output processing.
    std::memset(&settings, 0, sizeof settings);
    settings.c_cflag = CLOCAL | CREAD | size | stop | parity;
    // Parity checking on input is turned on only when parity is enabled.
    settings.c_iflag = (parity & PARENB) != 0 ? INPCK : 0;
    // With VMIN and VTIME both zero, a read returns at once with whatever is waiting.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    // `out` is written only after both speeds are set, so on failure the caller's record stays as
    // it was.
    if (cfsetispeed(&settings, speed) != 0 || cfsetospeed(&settings, speed) != 0) return false;
    *out = settings;
    return true;
}

bool ConfigurationTaken(const termios& wanted, const termios& actual, bool pseudoTerminal) {
    if (cfgetispeed(&wanted) != cfgetispeed(&actual) || cfgetospeed(&wanted) != cfgetospeed(&actual)) return false;
    // Example: the wanted record has CS7|PARENB and a pseudo-terminal reports CS8 without parity.
    // With CSIZE and PARENB masked out, the two still match.
    const tcflag_t compared = pseudoTerminal ? (kComparedFlags & ~kPseudoTerminalForced) : kComparedFlags;
    return (wanted.c_cflag & compared) == (actual.c_cflag & compared);
}

ModemLines ModemLinesFor(std::uint16_t handshake) {
    // Zero-initialised, so rtsToggle stays false unless the toggle case sets it.
    ModemLines lines{};
    switch (DtrModeFor(handshake)) {
        case DtrMode::kOn:
        case DtrMode::kHandshake: lines.dtrOn = true; break;
        case DtrMode::kOff: lines.dtrOn = false; break;
    }
    switch (RtsModeFor(handshake)) {
        case RtsMode::kOn:
        case RtsMode::kHandshake: lines.rtsOn = true; break;
        case RtsMode::kToggle:
            lines.rtsOn = true;
            lines.rtsToggle = true;
            break;
        case RtsMode::kOff: lines.rtsOn = false; break;
    }
    return lines;
}

std::uint32_t WriteStallLimitMs(std::uint16_t baud) {
    // A zero rate would divide by zero, so it gets the base time alone.
    if (baud == 0) return kWriteStallBaseMs;
    // Example: at 9600 baud, 49152 bits take 5120 ms, giving 8120 ms; at 50 baud the limit is
    // 986040 ms.
    return kWriteStallBaseMs + static_cast<std::uint32_t>(kOutputBufferBits * 1000u / baud);
}

}  // namespace vorev
