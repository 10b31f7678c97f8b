// What the line benchmarks measure with: wall time on the monotonic clock,
// CPU time of the whole process (user and system, as getrusage counts it),
// its context switches, and summaries of repeated measurements.
#pragma once

#include <cstddef>
#include <vector>

namespace vorev_line {

double WallSeconds();
double ProcessCpuSeconds();
// Voluntary context switches of the whole process so far: each time a
// thread of it went to sleep waiting, so each wake-up for input.
long ProcessWaits();
// Involuntary context switches: times a thread of the process was put off
// the CPU while it could run (other work on the machine).
long ProcessPreemptions();
void SleepSeconds(double seconds);

struct Summary {
    std::size_t count = 0;
    double median = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
};

Summary Summarize(std::vector<double> values);

// One block read's cost, as each reader measures it around its own read:
// wall time, CPU time of its process (user and system, getrusage) and the
// process's voluntary context switches (each a sleep until input came).
struct ReadSample {
    bool ok = false;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double waits = 0;
    unsigned long bytesIn = 0;
};

}  // namespace vorev_line
