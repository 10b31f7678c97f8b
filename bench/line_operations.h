// One station's operations timed against the line: block reads, setpoint
// writes and switch writes, each with its wall time, its CPU time and what
// went over the line.
#pragma once

#include <string>
#include <vector>

#include "line_limit.h"
#include "line_setup.h"
#include "line_stats.h"

namespace vorev_line {

struct OperationSample {
    double wallSeconds;
    double cpuSeconds;        // the whole process (getrusage), as the baseline measures itself
    double threadCpuSeconds;  // the calling thread only
    double waits;             // voluntary context switches of the process
    double preemptions;       // involuntary ones
    LineCounts counts;
    LineLimit limit;
};

struct OperationFigures {
    std::vector<OperationSample> samples;  // the successful ones
    int failures = 0;

    Summary Wall() const;
    Summary Ratio() const;  // wall time / bench-line limit
    Summary Cpu() const;
    Summary ThreadCpu() const;
    Summary Waits() const;
    Summary Preemptions() const;
    Summary BenchLimit() const;
    Summary SerialLimit() const;
    Summary SimulatorLate() const;
    Summary Excess() const;  // wall time - bench-line limit
    Summary BytesOut() const;
    Summary BytesIn() const;
};

struct StationFigures {
    long baud = 0;
    int kind = 0;
    bool ok = false;
    std::string failure;
    OperationFigures blockRead;
    OperationFigures setpointWrite;
    OperationFigures switchWrite;
};

// After ColdStart: one block read that logs on (not counted), then `reads`
// block reads, `writes` setpoint writes and `writes` switch writes (on and
// off by turns).
StationFigures MeasureOperations(SimulatedStation& simulated, int reads, int writes);

}  // namespace vorev_line
