// How the PortSettings handshake word drives the DTR and RTS lines. Only
// these bits have an effect; no value turns on CTS/DSR flow control, DSR
// sensitivity or XON/XOFF.
#pragma once

#include <cstdint>

namespace vorev {

enum class DtrMode { kOff, kOn, kHandshake };
enum class RtsMode { kOff, kOn, kHandshake, kToggle };

// The first matching bit decides: enable, then handshake, else off.
constexpr DtrMode DtrModeFor(std::uint16_t handshake) {
    if ((handshake & 0x0101u) != 0) return DtrMode::kOn;
    if ((handshake & 0x8000u) != 0) return DtrMode::kHandshake;
    return DtrMode::kOff;
}

// The first matching bit decides: enable, then handshake, then toggle, else off.
constexpr RtsMode RtsModeFor(std::uint16_t handshake) {
    if ((handshake & 0x0202u) != 0) return RtsMode::kOn;
    if ((handshake & 0x1000u) != 0) return RtsMode::kHandshake;
    if ((handshake & 0x2000u) != 0) return RtsMode::kToggle;
    return RtsMode::kOff;
}

}  // namespace vorev
