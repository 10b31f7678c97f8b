// How the PortSettings handshake word drives the DTR and RTS lines. Only
// the public header's LUM_DTR_* and LUM_RTS_* bits have an effect; no value
// turns on CTS/DSR flow control, DSR sensitivity or XON/XOFF.
#pragma once

#include <cstdint>

#include "vorev/lum.h"

namespace vorev {

enum class DtrMode { kOff, kOn, kHandshake };
enum class RtsMode { kOff, kOn, kHandshake, kToggle };

// The first matching bit decides: enable, then handshake, else off.
constexpr DtrMode DtrModeFor(std::uint16_t handshake) {
    if ((handshake & LUM_DTR_ENABLE_MASK) != 0) return DtrMode::kOn;
    if ((handshake & LUM_DTR_HANDSHAKE) != 0) return DtrMode::kHandshake;
    return DtrMode::kOff;
}

// The first matching bit decides: enable, then handshake, then toggle, else off.
constexpr RtsMode RtsModeFor(std::uint16_t handshake) {
    if ((handshake & LUM_RTS_ENABLE_MASK) != 0) return RtsMode::kOn;
    if ((handshake & LUM_RTS_HANDSHAKE) != 0) return RtsMode::kHandshake;
    if ((handshake & LUM_RTS_TOGGLE) != 0) return RtsMode::kToggle;
    return RtsMode::kOff;
}

}  // namespace vorev
