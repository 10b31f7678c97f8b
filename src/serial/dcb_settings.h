// The line settings of a PortSettings record as the Win32 device control
// block (DCB) expresses them. On Windows this is the system's DCB; elsewhere a
// stand-in record of the same layout lets the mapping be checked off target.
#pragma once

#include <cstdint>

#include "serial/serial_platform.h"

#if defined(_WIN32)
#include "base/windows_api.h"
#else
namespace vorev {

// Member for member the Win32 DCB (28 bytes), with its control-mode codes.
struct DCB {
    std::uint32_t DCBlength;
    std::uint32_t BaudRate;
    std::uint32_t fBinary : 1;
    std::uint32_t fParity : 1;
    std::uint32_t fOutxCtsFlow : 1;
    std::uint32_t fOutxDsrFlow : 1;
    std::uint32_t fDtrControl : 2;
    std::uint32_t fDsrSensitivity : 1;
    std::uint32_t fTXContinueOnXoff : 1;
    std::uint32_t fOutX : 1;
    std::uint32_t fInX : 1;
    std::uint32_t fErrorChar : 1;
    std::uint32_t fNull : 1;
    std::uint32_t fRtsControl : 2;
    std::uint32_t fAbortOnError : 1;
    std::uint32_t fDummy2 : 17;
    std::uint16_t wReserved;
    std::uint16_t XonLim;
    std::uint16_t XoffLim;
    std::uint8_t ByteSize;
    std::uint8_t Parity;
    std::uint8_t StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    std::uint16_t wReserved1;
};

constexpr std::uint32_t DTR_CONTROL_DISABLE = 0;
constexpr std::uint32_t DTR_CONTROL_ENABLE = 1;
constexpr std::uint32_t DTR_CONTROL_HANDSHAKE = 2;
constexpr std::uint32_t RTS_CONTROL_DISABLE = 0;
constexpr std::uint32_t RTS_CONTROL_ENABLE = 1;
constexpr std::uint32_t RTS_CONTROL_HANDSHAKE = 2;
constexpr std::uint32_t RTS_CONTROL_TOGGLE = 3;

}  // namespace vorev
#endif

namespace vorev {

static_assert(sizeof(DCB) == 28, "the device control block is 28 bytes");

// The byte that would stand in for a received byte with a parity error;
// without effect, since that replacement is switched off (fErrorChar 0).
constexpr char kDcbErrorChar = static_cast<char>(0xFC);

// Writes the line settings into `dcb` (as read from the device): rate, 8-bit
// binary line, parity checking, no flow control other than what the handshake
// word asks of DTR and RTS. Every member not named here keeps its value.
void ApplyLineSettings(DCB& dcb, const LineSettings& line);

}  // namespace vorev
