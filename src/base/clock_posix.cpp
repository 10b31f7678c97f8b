/*
 * Reads CLOCK_MONOTONIC in nanoseconds and sleeps to absolute instants on that same clock.
 */
#include <time.h>

#include <cerrno>

#include "base/clock.h"

namespace vorev {

std::uint64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

void SleepUntilNs(std::uint64_t wakeNs) {
    timespec wake{};
    wake.tv_sec = static_cast<time_t>(wakeNs / 1000000000u);
    wake.tv_nsec = static_cast<long>(wakeNs % 1000000000u);
    // With an absolute deadline, a sleep cut short by a signal resumes toward the same instant
    // without drifting.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

void SleepMs(std::uint32_t ms) { SleepUntilNs(DeadlineAfterMs(MonotonicNs(), ms)); }

}  // namespace vorev
