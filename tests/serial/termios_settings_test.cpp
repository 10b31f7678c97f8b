// The fixed tables that turn device names, line codes and the handshake word
// into POSIX terms.
#include "serial/termios_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vorev::DeviceKind;
using vorev::LineSettings;

// Each of the sixteen standard rates from 50 to 57600 maps to its B constant; any other value is
// refused.
TEST(TermiosTables, EveryStandardRateMapsToItsSpeedAndOthersAreRefused) {
    const struct {
        std::uint16_t baud;
        speed_t speed;
    } rates[] = {{50, B50},     {75, B75},       {110, B110},     {134, B134},    {150, B150},   {200, B200},
                 {300, B300},   {600, B600},     {1200, B1200},   {1800, B1800},  {2400, B2400}, {4800, B4800},
                 {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}};
    for (const auto& rate : rates) {
        speed_t speed = B0;
        EXPECT_TRUE(vorev::SpeedForBaud(rate.baud, &speed)) << rate.baud;
        EXPECT_EQ(speed, rate.speed) << rate.baud;
    }
    // 0 would hang the line up; 49664 is 115200 cut to 16 bits.
    for (const std::uint16_t refused : {0, 1, 14400, 56000, 12345, 49664, 65535}) {
        speed_t speed = B0;
        EXPECT_FALSE(vorev::SpeedForBaud(refused, &speed)) << refused;
    }
}

// Only the low byte of the code counts: 0x0108 reads as 8 and 0x0705 as 5, while 0x0800 has a low
// byte of 0 and 16 lies past 8, so both are refused.
TEST(TermiosTables, DataBitsByTheirLowByte) {
    const struct {
        std::uint16_t code;
        bool mapped;
        tcflag_t size;
    } cases[] = {{5, true, CS5},      {6, true, CS6},      {7, true, CS7}, {8, true, CS8},
                 {0x0108, true, CS8}, {0x0705, true, CS5}, {0, false, 0},  {4, false, 0},
                 {9, false, 0},       {0x0800, false, 0},  {16, false, 0}};
    for (const auto& c : cases) {
        tcflag_t size = 0;
        EXPECT_EQ(vorev::CharacterSizeFor(c.code, &size), c.mapped) << c.code;
        if (c.mapped) {
            EXPECT_EQ(size, c.size) << c.code;
        }
    }
}

// Stop-bits code 0 means one stop bit and no flag, 2 means two through CSTOPB, and 1 means one and
// a half, which only 5-bit characters send, again through CSTOPB; only low bytes count, so 0x0100
// with 0x0108 is one stop bit with 8 data bits.
TEST(TermiosTables, StopBitsOnlyInCombinationsTheHardwareCanSend) {
    const struct {
        std::uint16_t stopBits;
        std::uint16_t dataBits;
        bool mapped;
        tcflag_t flags;
    } cases[] = {
        {0, 8, true, 0},      {0, 5, true, 0},           {2, 8, true, CSTOPB},
        {2, 6, true, CSTOPB}, {0x0102, 8, true, CSTOPB},  // low byte 2
        {1, 5, true, CSTOPB},                             // one and a half: CSTOPB with 5-bit characters
        {1, 8, false, 0},                                 // one and a half with 8 bits cannot be sent
        {1, 7, false, 0},     {2, 5, false, 0},           // CSTOPB with 5 bits sends 1.5, not 2
        {3, 8, false, 0},     {0x0100, 0x0108, true, 0},
    };
    for (const auto& c : cases) {
        // Starting from 0xFFFF shows that a mapped result replaces the flags rather than adding to
        // them.
        tcflag_t flags = 0xFFFF;
        EXPECT_EQ(vorev::StopBitsFlagsFor(c.stopBits, c.dataBits, &flags), c.mapped)
            << c.stopBits << " with " << c.dataBits;
        if (c.mapped) {
            EXPECT_EQ(flags, c.flags) << c.stopBits << " with " << c.dataBits;
        }
    }
}

// Codes 0 to 4 are none, odd, even, mark and space; mark and space both use CMSPAR, with PARODD
// telling them apart, and 5 or more is refused.
TEST(TermiosTables, ParityCodesIncludingStickParity) {
    const struct {
        std::uint16_t code;
        bool mapped;
        tcflag_t flags;
    } cases[] = {
        {0, true, 0},
        {1, true, PARENB | PARODD},
        {2, true, PARENB},
        {3, true, PARENB | CMSPAR | PARODD},  // mark
        {4, true, PARENB | CMSPAR},           // space
        {0x0102, true, PARENB},               // low byte 2
        {5, false, 0},
        {255, false, 0},
    };
    for (const auto& c : cases) {
        tcflag_t flags = 0xFFFF;
        EXPECT_EQ(vorev::ParityFlagsFor(c.code, &flags), c.mapped) << c.code;
        if (c.mapped) {
            EXPECT_EQ(flags, c.flags) << c.code;
        }
    }
}

// The five lines cover every parity code and all three stop codes, and their last value ranges up
// to 0xFFFF without changing the expected flags.
TEST(TermiosTables, BuildsARawLineFromZero) {
    const LineSettings lines[] = {
        {9600, 8, 0, 0, 0}, {19200, 7, 2, 2, 0xFFFF}, {300, 5, 1, 3, 0}, {57600, 6, 0, 4, 0x1000}, {1200, 8, 2, 1, 0}};
    for (const LineSettings& line : lines) {
        SCOPED_TRACE(testing::Message() << line.baud << " " << line.dataBits << " " << line.stopBits << " "
                                        << line.parity);
        termios settings;
        // Filling with 0xA5 first shows that every field checked below is written by BuildTermios,
        // not left over.
        std::memset(&settings, 0xA5, sizeof settings);
        ASSERT_TRUE(vorev::BuildTermios(line, &settings));
        speed_t speed = B0;
        // Expected values are rebuilt from the same lookups that the tests above pin down.
        vorev::SpeedForBaud(line.baud, &speed);
        EXPECT_EQ(cfgetispeed(&settings), speed);
        EXPECT_EQ(cfgetospeed(&settings), speed);
        tcflag_t size = 0;
        tcflag_t stop = 0;
        tcflag_t parity = 0;
        vorev::CharacterSizeFor(line.dataBits, &size);
        vorev::StopBitsFlagsFor(line.stopBits, line.dataBits, &stop);
        vorev::ParityFlagsFor(line.parity, &parity);
        // Apart from the speed bits, the control flags are exactly CLOCAL, CREAD and the three
        // looked-up parts; HUPCL and CRTSCTS stay off whatever the last value holds.
        EXPECT_EQ(settings.c_cflag & ~static_cast<tcflag_t>(CBAUD | CBAUDEX),
                  static_cast<tcflag_t>(CLOCAL | CREAD | size | stop | parity));
        EXPECT_EQ(settings.c_cflag & (HUPCL | CRTSCTS), 0u);
        // Input parity checking is on only when parity is enabled; output and local processing are
        // off, and every control character, VMIN and VTIME included, is zero.
        EXPECT_EQ(settings.c_iflag, (parity & PARENB) != 0 ? static_cast<tcflag_t>(INPCK) : 0u);
        EXPECT_EQ(settings.c_oflag, 0u);
        EXPECT_EQ(settings.c_lflag, 0u);
        for (std::size_t i = 0; i < NCCS; ++i) EXPECT_EQ(settings.c_cc[i], 0) << "c_cc " << i;
    }
}

// Each refused line differs from an accepted one in a single code: an unlisted rate, 9 data bits,
// one and a half stop bits with 8 data bits, parity 5, or two stop bits with 5 data bits.
TEST(TermiosTables, RefusesALineWithAnyUnmappedCode) {
    const LineSettings refused[] = {
        {14400, 8, 0, 0, 0}, {9600, 9, 0, 0, 0}, {9600, 8, 1, 0, 0}, {9600, 8, 0, 5, 0}, {9600, 5, 2, 0, 0}};
    for (const LineSettings& line : refused) {
        termios settings{};
        EXPECT_FALSE(vorev::BuildTermios(line, &settings))
            << line.baud << " " << line.dataBits << " " << line.stopBits << " " << line.parity;
    }
}

// DTR goes on for 0x0001, 0x0100 or 0x8000 and RTS for 0x0002, 0x0200, 0x1000 or 0x2000; here
// rtsToggle holds only for 0x2000 alone, since adding 0x1000 or 0x0202 clears it, and 0x0008
// changes nothing.
TEST(TermiosTables, HandshakeWordToModemLines) {
    const struct {
        std::uint16_t handshake;
        bool dtr;
        bool rts;
        bool toggle;
    } cases[] = {
        {0x0000, false, false, false},
        {0x0008, false, false, false},  // no effect
        {0x0001, true, false, false},
        {0x0100, true, false, false},
        {0x8000, true, false, false},  // DTR handshake: no Linux equivalent, DTR on
        {0x0101 | 0x8000, true, false, false},
        {0x0002, false, true, false},
        {0x0200, false, true, false},
        {0x1000, false, true, false},           // RTS handshake: RTS on, no CTS output flow control
        {0x2000, false, true, true},            // RTS toggle, RTS on where it cannot be applied
        {0x1000 | 0x2000, false, true, false},  // handshake is tested before toggle
        {0x0202 | 0x2000, false, true, false},
        {0xFFFF, true, true, false},
    };
    for (const auto& c : cases) {
        const vorev::ModemLines lines = vorev::ModemLinesFor(c.handshake);
        EXPECT_EQ(lines.dtrOn, c.dtr) << std::hex << c.handshake;
        EXPECT_EQ(lines.rtsOn, c.rts) << std::hex << c.handshake;
        EXPECT_EQ(lines.rtsToggle, c.toggle) << std::hex << c.handshake;
    }
}

// A read-back forced to 8 bits without parity passes only when the third argument allows it; a
// lost CSTOPB, CMSPAR or PARODD, or a different input or output speed, fails either way.
TEST(TermiosTables, ReadBackConfigurationMustMatchExceptWhatAPtyForces) {
    termios wanted{};
    ASSERT_TRUE(vorev::BuildTermios(LineSettings{9600, 7, 2, 3, 0}, &wanted));
    EXPECT_TRUE(vorev::ConfigurationTaken(wanted, wanted, false));

    termios ptyLike = wanted;  // a pty forces 8 bits without parity
    ptyLike.c_cflag = (ptyLike.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    EXPECT_FALSE(vorev::ConfigurationTaken(wanted, ptyLike, false));
    EXPECT_TRUE(vorev::ConfigurationTaken(wanted, ptyLike, true));

    const tcflag_t dropped[] = {CSTOPB, CMSPAR, PARODD};
    for (const tcflag_t flag : dropped) {
        termios actual = wanted;
        actual.c_cflag &= ~flag;
        EXPECT_FALSE(vorev::ConfigurationTaken(wanted, actual, false)) << std::oct << flag;
        EXPECT_FALSE(vorev::ConfigurationTaken(wanted, actual, true)) << std::oct << flag;
    }
    termios otherSpeed = wanted;
    cfsetospeed(&otherSpeed, B19200);
    EXPECT_FALSE(vorev::ConfigurationTaken(wanted, otherSpeed, true));
    termios otherInput = wanted;
    cfsetispeed(&otherInput, B4800);
    EXPECT_FALSE(vorev::ConfigurationTaken(wanted, otherInput, true));
}

// Names starting with '/' or './' are kept and other names get "/dev/" in front; COMn, in either
// case, becomes /dev/ttyS with n - 1, so COM12 gives ttyS11, while COM0, a leading zero, COM1000
// or trailing text fall back to a plain name, and only the exact "NUL" is the null device.
TEST(DevicePath, NamesPathsComPortsAndTheNullDevice) {
    const struct {
        const char* name;
        const char* path;
        DeviceKind kind;
    } cases[] = {
        {"/dev/ttyS0", "/dev/ttyS0", DeviceKind::kSerial},
        {"/dev/pts/3", "/dev/pts/3", DeviceKind::kSerial},
        {"./ttyV0", "./ttyV0", DeviceKind::kSerial},
        {"ttyUSB0", "/dev/ttyUSB0", DeviceKind::kSerial},
        {"COM1", "/dev/ttyS0", DeviceKind::kSerial},
        {"COM12", "/dev/ttyS11", DeviceKind::kSerial},
        {"COM256", "/dev/ttyS255", DeviceKind::kSerial},
        {"com3", "/dev/ttyS2", DeviceKind::kSerial},
        {"COM0", "/dev/COM0", DeviceKind::kSerial},  // no COM0: looked up as a name
        {"COM01", "/dev/COM01", DeviceKind::kSerial},
        {"COM1000", "/dev/COM1000", DeviceKind::kSerial},
        {"COM1x", "/dev/COM1x", DeviceKind::kSerial},
        {"COM", "/dev/COM", DeviceKind::kSerial},
        {"NUL", "/dev/null", DeviceKind::kNull},
        {"nul", "/dev/nul", DeviceKind::kSerial},  // the null device is exactly "NUL"
        {"NUL ", "/dev/NUL ", DeviceKind::kSerial},
        {"NULL", "/dev/NULL", DeviceKind::kSerial},
    };
    for (const auto& c : cases) {
        char path[vorev::kMaxDevicePath] = {};
        DeviceKind kind = DeviceKind::kNull;
        // Every case must succeed; kind starts as kNull, so each serial result has to overwrite
        // it.
        ASSERT_TRUE(vorev::DevicePathFor(c.name, path, sizeof path, &kind)) << c.name;
        EXPECT_STREQ(path, c.path) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
}

TEST(DevicePath, RefusesEmptyNamesAndPathsThatDoNotFit) {
    char path[vorev::kMaxDevicePath] = {};
    DeviceKind kind = DeviceKind::kSerial;
    EXPECT_FALSE(vorev::DevicePathFor("", path, sizeof path, &kind));
    EXPECT_FALSE(vorev::DevicePathFor(nullptr, path, sizeof path, &kind));
    const std::string huge(vorev::kMaxDevicePath + 10, 'x');
    EXPECT_FALSE(vorev::DevicePathFor(huge.c_str(), path, sizeof path, &kind));
    const std::string justTooLong(vorev::kMaxDevicePath - 5, 'y');  // "/dev/" makes it one too many
    EXPECT_FALSE(vorev::DevicePathFor(justTooLong.c_str(), path, sizeof path, &kind));

    char small[11];  // "/dev/ttyS9" and its zero byte
    EXPECT_TRUE(vorev::DevicePathFor("COM10", small, sizeof small, &kind));
    EXPECT_STREQ(small, "/dev/ttyS9");
    // COM10 gives "/dev/ttyS9", ten characters that fit eleven bytes, while "/dev/ttyS10" and
    // "/dev/ttyUSB0" need twelve and thirteen.
    EXPECT_FALSE(vorev::DevicePathFor("COM11", small, sizeof small, &kind));
    EXPECT_FALSE(vorev::DevicePathFor("ttyUSB0", small, sizeof small, &kind));
}

// The limit must exceed the time to send 4096 bytes at 10 bits per byte: at 9600 baud that is 4096
// × 10 × 1000 / 9600 = 4266 ms in integer arithmetic. Baud 0 still gets at least a second, and a
// slower line gets a longer limit.
TEST(WriteStall, LeavesTimeToSendAFullOutputBufferAtTheLineRate) {
    EXPECT_GE(vorev::WriteStallLimitMs(0), 1000u);
    for (const std::uint16_t baud : {50, 300, 9600, 57600}) {
        const std::uint64_t fullBufferMs = 4096u * 10u * 1000u / baud;
        EXPECT_GT(vorev::WriteStallLimitMs(baud), fullBufferMs) << baud;
    }
    EXPECT_GT(vorev::WriteStallLimitMs(300), vorev::WriteStallLimitMs(9600));
}

}  // namespace
