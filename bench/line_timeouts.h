// Read time-out precision: block reads against a simulator that never
// answers the list telegram. Each of the three attempts of such a read waits
// one read time-out for the 430-byte reply; the driver's log shows when each
// list telegram went out and when its reply was given up.
#pragma once

#include <cstdint>
#include <vector>

#include "line_setup.h"
#include "line_stats.h"

namespace vorev_line {

struct TimeoutFigures {
    std::int32_t units = 0;  // the setting, 10 ms units
    Summary blockRead;       // each whole failed block read, seconds
    Summary observed;        // each timed-out read, seconds
    bool ok = false;
};

// `simulated` runs with "--fault list:silent" and has been cold-started.
// Makes `blockReads` block reads at each setting.
std::vector<TimeoutFigures> MeasureTimeouts(SimulatedStation& simulated, const std::vector<std::int32_t>& settings,
                                            int blockReads);

}  // namespace vorev_line
