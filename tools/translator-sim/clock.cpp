/*
 * Time helpers for the simulator: milliseconds left to a steady-clock deadline in a form poll
 * accepts, a wait that a readable stop descriptor cuts short, and the local time of day from the
 * wall clock.
 */
#include "clock.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

namespace translator_sim {

int MillisUntil(Clock::time_point deadline, int limitMs) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return left > limitMs ? limitMs : static_cast<int>(left);
}

bool WaitUntil(Clock::time_point deadline, int stopFd) {
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline) return true;
        // poll counts whole milliseconds; round up so that the deadline is met.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
        // Waits in slices of at most 1 s, each rechecked against the clock; 1500 µs left gives a 2
        // ms poll.
        const int timeoutMs = static_cast<int>(left > 1000000 ? 1000 : (left + 999) / 1000);
        pollfd stop{stopFd, POLLIN, 0};
        // With stopFd below 0 no descriptor is passed, so poll simply sleeps for the time-out.
        const int ready = poll(&stop, stopFd >= 0 ? 1 : 0, timeoutMs);
        // A poll error other than EINTR ends the wait as though the deadline were reached.
        if (ready < 0 && errno != EINTR) return true;
        if (ready > 0) return false;
    }
}

TimeOfDay LocalTimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct rather than a shared one.
    localtime_r(&now, &local);
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace translator_sim
