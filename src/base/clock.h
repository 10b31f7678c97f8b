// The monotonic clock the serial back ends wait by, and the arithmetic of
// their deadlines. Only the back ends read it: the layers above take their
// time from the serial platform (SerialPlatform::nowMs, pause), which unit
// tests replace with a scripted line on a virtual clock.
#pragma once

#include <cstdint>

namespace vorev {

constexpr std::uint64_t kNsPerMs = 1000000u;

// Nanoseconds on a monotonic clock (CLOCK_MONOTONIC on Linux, the
// performance counter on Windows).
std::uint64_t MonotonicNs();

inline std::uint64_t MonotonicMs() { return MonotonicNs() / kNsPerMs; }

// The instant `ms` milliseconds after `startNs`.
constexpr std::uint64_t DeadlineAfterMs(std::uint64_t startNs, std::uint64_t ms) { return startNs + ms * kNsPerMs; }

// Milliseconds from `nowNs` until `deadlineNs`, rounded up so that a wait of
// that long never ends before the deadline; 0 once it has passed.
constexpr std::uint64_t MsUntil(std::uint64_t nowNs, std::uint64_t deadlineNs) {
    return nowNs >= deadlineNs ? 0 : (deadlineNs - nowNs + kNsPerMs - 1u) / kNsPerMs;
}

// Sleeps `ms` milliseconds.
void SleepMs(std::uint32_t ms);

// Sleeps until the clock reaches `wakeNs` (signals do not cut it short; on
// Windows the sleep is whole milliseconds, rounded up).
void SleepUntilNs(std::uint64_t wakeNs);

}  // namespace vorev
