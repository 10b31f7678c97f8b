// Many stations served from this one process: one simulator paced at the
// baud rate per station, one thread per station doing block reads back to
// back for a while after all cold starts (made at once) are done. The
// process's CPU time over that window, against its wall time, is what one
// host spends on that many stations.
#pragma once

#include <cstdint>

#include "line_stats.h"

namespace vorev_line {

struct ManyStationsFigures {
    int stations = 0;
    long baud = 0;
    bool started = false;
    double windowSeconds = 0;
    double cpuSeconds = 0;      // process CPU (user and system) in the window
    double userSeconds = 0;
    double systemSeconds = 0;
    double waits = 0;           // voluntary context switches: the threads' wake-ups
    std::uint64_t reads = 0;    // successful block reads in the window
    std::uint64_t failures = 0;
    Summary readSeconds;        // wall time of each successful read

    double CoreShare() const { return windowSeconds > 0 ? cpuSeconds / windowSeconds : 0; }
};

ManyStationsFigures MeasureManyStations(int stations, long baud, double seconds, int firstNumber);

}  // namespace vorev_line
