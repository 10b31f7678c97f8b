// How a station's device name and line settings are expressed on a POSIX
// (Linux) system: the device path, the termios record and the DTR/RTS lines.
// Pure functions over fixed tables; the back end (port_posix.cpp) applies
// their results to the device.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "serial/serial_platform.h"

namespace vorev {

enum class DeviceKind { kSerial, kNull };

// Longest device path the back end opens, with its zero byte.
constexpr std::size_t kMaxDevicePath = 256;

// The path to open for a device name: a name with a '/' is a path as it
// stands ("/dev/ttyS0", "./ttyV0"); "COMn" (n from 1, any case of "COM", no
// leading zero) is /dev/ttyS(n-1); exactly "NUL" is the null device
// /dev/null; any other name is looked up under /dev/ ("ttyUSB0").
// False when the name is empty or the path does not fit in `size` bytes.
bool DevicePathFor(const char* name, char* path, std::size_t size, DeviceKind* kind);

// Each of these maps one numeric code to termios bits and refuses a code that
// has no mapping. Baud rates are the standard ones up to 57600; a rate the
// 16-bit field can hold but termios has no constant for (14400, 56000, ...)
// is refused rather than approximated. Data bits, stop bits and parity are
// taken by their low byte, as the line settings reach the device that way.
bool SpeedForBaud(std::uint16_t baud, speed_t* speed);
bool CharacterSizeFor(std::uint16_t dataBits, tcflag_t* flags);
// Stop bits code 0 one, 1 one and a half, 2 two. termios has one flag,
// CSTOPB, which a 16550-style UART sends as 1.5 stop bits with 5-bit
// characters and as 2 otherwise; so 1.5 is taken with 5 data bits only and
// 2 with 6 to 8 only (the combinations the serial hardware can send).
bool StopBitsFlagsFor(std::uint16_t stopBits, std::uint16_t dataBits, tcflag_t* flags);
// Parity code 0 none, 1 odd, 2 even, 3 mark, 4 space (mark and space are
// stick parity, CMSPAR).
bool ParityFlagsFor(std::uint16_t parity, tcflag_t* flags);

// The whole configuration, built from a zeroed record: raw input and output,
// CLOCAL|CREAD, no HUPCL, VMIN = VTIME = 0 (the back end waits with poll),
// INPCK only with parity (a byte with a parity error is then read as 0),
// never ISTRIP, no XON/XOFF and no CRTSCTS. False when a code has no mapping.
bool BuildTermios(const LineSettings& line, termios* out);

// What the device reports after the configuration was applied is what was
// asked for: speeds, character size, stop bits and parity. A driver that
// cannot do a setting silently leaves it out; that counts as not applied.
// A pseudo-terminal always reports 8 data bits without parity, which is not
// a refusal.
bool ConfigurationTaken(const termios& wanted, const termios& actual, bool pseudoTerminal);

// The DTR and RTS lines of a handshake word (see handshake.h).
//  - DTR handshake (input flow control by DTR) has no Linux equivalent: DTR on.
//  - RTS handshake: RTS on. CRTSCTS is not used, because on Linux it also
//    stops output while CTS is low, which the line settings never ask for;
//    a translator that does not drive CTS would never receive a byte.
//  - RTS toggle (RTS on only while sending): only RS-485 capable drivers can
//    do it (TIOCSRS485 with RTS on send); where the driver refuses, RTS on.
struct ModemLines {
    bool dtrOn;
    bool rtsOn;  // also the fallback when rtsToggle cannot be applied
    bool rtsToggle;
};
ModemLines ModemLinesFor(std::uint16_t handshake);

// How long a write may make no progress before it ends short: a few seconds
// plus the time the line needs to send a full kernel output buffer.
std::uint32_t WriteStallLimitMs(std::uint16_t baud);

}  // namespace vorev
