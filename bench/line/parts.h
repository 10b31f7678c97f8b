// The parts of a vorev_line_bench run, in the order they run. Each starts
// the simulators it needs, measures, prints its figures (and writes them as
// Markdown rows, see report.h) and returns false when something could not
// run; a missed target is not a failure to run.
#pragma once

#include "options.h"

namespace vorev_line {

// Wall time of block reads, setpoint writes and switch writes against the
// line-time limit, per baud rate and translator kind (operations.cpp).
bool RunOperations(const Options& options);

// Read time-out precision against a simulator that never answers the list
// telegram (timeouts.cpp).
bool RunTimeouts(const Options& options);

// CPU per block read of the driver, the pyserial baseline client and the
// line's floor side by side (reader_comparison.cpp).
bool CompareReaders(const Options& options);

// Block reads against the limit and beside a floor reader in each delivery
// mode of the simulator (modes.cpp).
bool RunModes(const Options& options);

// The CPU share of one core that many stations served from one process take
// (many_stations.cpp).
bool RunManyStations(const Options& options);

}  // namespace vorev_line
