// One block read's cost, as each reader measures it around its own read:
// wall time, CPU time of its process (user and system, getrusage) and the
// process's voluntary context switches (each a sleep until input came).
#pragma once

namespace vorev_line {

struct ReadSample {
    bool ok = false;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double waits = 0;
    unsigned long bytesIn = 0;
};

}  // namespace vorev_line
