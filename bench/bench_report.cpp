/*
 * Records benchmark failures for the process exit code and turns a timed loop's allocation counts
 * into per-request counters; Fail is the only path that sets the failure flag, and
 * ReportAllocations calls it when the driver allocated.
 */
#include "bench_report.h"

#include <deque>

namespace vorev_bench {
namespace {

bool g_failed = false;
// Google Benchmark may keep the message's pointer: the texts live to the end.
std::deque<std::string> g_messages;

}  // namespace

void Fail(benchmark::State& state, const std::string& message) {
    g_failed = true;
    g_messages.push_back(message);
    state.SkipWithError(g_messages.back().c_str());
}

void ReportAllocations(benchmark::State& state, const AllocationCounts& counts) {
    // A benchmark that already failed keeps its own error message and gets no counters.
    if (state.error_occurred()) return;
    const auto perRequest = [](std::uint64_t count) {
        // kAvgIterations divides by the iteration count: 300 allocations over 100 requests show as
        // 3.
        return benchmark::Counter(static_cast<double>(count), benchmark::Counter::kAvgIterations);
    };
    state.counters["allocs"] = perRequest(counts.driver);
    state.counters["line_allocs"] = perRequest(counts.line);
    state.counters["host_allocs"] = perRequest(counts.host);
    if (counts.driver > 0) {
        Fail(state, "the driver made " + std::to_string(counts.driver) + " heap allocations in " +
                        std::to_string(state.iterations()) +
                        " requests; break in vorev_bench::DriverAllocated to see where");
    }
}

bool AnyBenchmarkFailed() {
    return g_failed;
}

}  // namespace vorev_bench
