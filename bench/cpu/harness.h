// What every driver benchmark shares: the unit tests' scripted line, the
// driver called as the owner of what it allocates, and reporting allocations
// per request, failing the benchmark (and the run) when the driver allocated
// at all.
#pragma once

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "allocation_count.h"
#include "support/scripted_line.h"
#include "vorev/lum.h"

namespace vorev_bench {

// The scripted line (virtual clock, no waits), installed so that its own
// allocations and time are told apart from the driver's: every call the
// driver makes into the line runs as Owner::kLine.
class BenchLine {
  public:
    BenchLine();
    ~BenchLine();
    BenchLine(const BenchLine&) = delete;
    BenchLine& operator=(const BenchLine&) = delete;

    vorev_test::ScriptedLine& script() { return line_; }
    // True when the driver wrote exactly the scripted telegrams.
    bool FollowedScript() const { return line_.Unexpected().empty() && line_.PendingExpectations() == 0; }

  private:
    vorev_test::ScriptedLine line_;  // installs itself; removes itself last
};

// The host's err is the test host's (support/host_log.h), set up as a host
// that throws its log away: each line formatted, counted and dropped, so the
// log path costs its CPU time and the console stays quiet. What err
// allocates is counted as the host's, not the driver's. Called once, before
// any benchmark runs.
void UseHostLog();

// LumMain, with allocations counted against the driver.
inline std::int32_t CallDriver(DriverRequest& request) {
    const OwnerScope driver(Owner::kDriver);
    return LumMain(&request);
}

// Every benchmark serves one request before its timed loop, uncounted: it
// proves the request does what the benchmark claims, and the driver's first
// log line of the process looks up the host's err there (dlopen allocates
// once), not in the loop.

// Marks the benchmark as failed with `message`; the run then exits non-zero.
// Inside the timed loop, the caller must break out of the loop next.
void Fail(benchmark::State& state, const std::string& message);

// Sets the counters allocs (the driver's), line_allocs (the scripted line's)
// and host_allocs (the host's err), each per request, from the counts of the
// timed loop; fails the benchmark when the driver allocated.
void ReportAllocations(benchmark::State& state, const AllocationCounts& counts);

// True once any benchmark failed.
bool AnyBenchmarkFailed();

}  // namespace vorev_bench
