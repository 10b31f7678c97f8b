// Monotonic time and bounded waits that a stop request cuts short.
#pragma once

#include <chrono>

#include "monitor.h"

namespace translator_sim {

using Clock = std::chrono::steady_clock;

// Milliseconds from now until deadline, clamped to 0 .. limitMs (for poll).
int MillisUntil(Clock::time_point deadline, int limitMs);

// Waits until deadline; returns false at once when stopFd becomes readable
// (a stop signal), true when the deadline was reached. stopFd may be -1.
bool WaitUntil(Clock::time_point deadline, int stopFd);

// The local time of day, for the first monitor screen.
TimeOfDay LocalTimeOfDay();

}  // namespace translator_sim
