// The clocks of the line benchmarks: wall time on the monotonic clock, CPU
// time of the whole process (user and system, as getrusage counts it) and of
// the calling thread.
#pragma once

namespace vorev_line {

double WallSeconds();
double ProcessCpuSeconds();
double ThreadCpuSeconds();
// Voluntary context switches of the whole process so far: each time a
// thread of it went to sleep waiting, so each wake-up for input.
long ProcessWaits();
// Involuntary context switches: times a thread of the process was put off
// the CPU while it could run (other work on the machine).
long ProcessPreemptions();
void SleepSeconds(double seconds);

}  // namespace vorev_line
