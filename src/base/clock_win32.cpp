#include "base/windows_api.h"

#include "base/clock.h"

namespace vorev {

// The performance counter is monotonic and present on every Windows the host
// runs on (GetTickCount64 would tie the DLL to Vista and later).
std::uint64_t MonotonicNs() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0 || !QueryPerformanceCounter(&counter)) {
        return static_cast<std::uint64_t>(GetTickCount()) * kNsPerMs;
    }
    const auto ticks = static_cast<std::uint64_t>(counter.QuadPart);
    const auto perSecond = static_cast<std::uint64_t>(frequency.QuadPart);
    return ticks / perSecond * 1000000000u + ticks % perSecond * 1000000000u / perSecond;
}

void SleepMs(std::uint32_t ms) { Sleep(ms); }

void SleepUntilNs(std::uint64_t wakeNs) {
    const std::uint64_t ms = MsUntil(MonotonicNs(), wakeNs);
    if (ms > 0) Sleep(ms > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<DWORD>(ms));
}

}  // namespace vorev
