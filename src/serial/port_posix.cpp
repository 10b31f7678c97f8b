// Placeholder until the termios back end lands.
#include <chrono>
#include <thread>

#include "serial/serial_platform.h"

namespace vorev {
namespace {
std::int32_t Open(const char*, const LineSettings&, PortHandle* handle) { *handle = 0; return 1; }
bool Close(PortHandle) { return false; }
bool GetTimeout(PortHandle, std::uint32_t*) { return false; }
bool SetTimeout(PortHandle, std::uint32_t) { return false; }
bool Waiting(PortHandle, std::uint32_t*) { return false; }
bool ReadOnce(PortHandle, std::uint8_t*, std::uint16_t, std::uint32_t*) { return false; }
bool Write(PortHandle, const std::uint8_t*, std::uint32_t, std::uint32_t*) { return false; }
void PauseMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
std::uint64_t NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count());
}
constexpr SerialPlatform kPosix{Open, Close, GetTimeout, SetTimeout, Waiting, ReadOnce, Write, PauseMs, NowMs};
}  // namespace
const SerialPlatform& NativePlatform() { return kPosix; }
}  // namespace vorev
