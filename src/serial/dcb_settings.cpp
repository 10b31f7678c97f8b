/*
 * Fills a device control block from LineSettings: the handshake word goes through DtrModeFor and
 * RtsModeFor and comes back as DTR and RTS control codes, and the 16-bit data bits, parity and
 * stop bits are cut to the block's byte fields.
 */
#include "serial/dcb_settings.h"

#include "serial/handshake.h"

namespace vorev {
namespace {

std::uint32_t DtrControlFor(std::uint16_t handshake) {
    switch (DtrModeFor(handshake)) {
        case DtrMode::kOn: return DTR_CONTROL_ENABLE;
        case DtrMode::kHandshake: return DTR_CONTROL_HANDSHAKE;
        case DtrMode::kOff: break;
    }
    return DTR_CONTROL_DISABLE;
}

std::uint32_t RtsControlFor(std::uint16_t handshake) {
    switch (RtsModeFor(handshake)) {
        case RtsMode::kOn: return RTS_CONTROL_ENABLE;
        case RtsMode::kHandshake: return RTS_CONTROL_HANDSHAKE;
        case RtsMode::kToggle: return RTS_CONTROL_TOGGLE;
        case RtsMode::kOff: break;
    }
    return RTS_CONTROL_DISABLE;
}

// Keeps only the low eight bits, so 0x0108 yields 8: a value above 255 wraps instead of being
// refused.
std::uint8_t LowByte(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFFu); }

}  // namespace

void ApplyLineSettings(DCB& dcb, const LineSettings& line) {
    dcb.BaudRate = line.baud;
    dcb.fBinary = 1;
    dcb.fParity = 1;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    // The mask fits the code to the two-bit field; each code here is at most 3.
    dcb.fDtrControl = DtrControlFor(line.handshake) & 0x3u;
    dcb.fDsrSensitivity = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = RtsControlFor(line.handshake) & 0x3u;
    dcb.fAbortOnError = 0;
    dcb.ByteSize = LowByte(line.dataBits);
    dcb.Parity = LowByte(line.parity);
    dcb.StopBits = LowByte(line.stopBits);
    dcb.ErrorChar = kDcbErrorChar;
}

}  // namespace vorev
