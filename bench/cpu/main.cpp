// Google Benchmark's main, with an exit code that tells whether every
// benchmark ran as it should: non-zero when one failed, in particular when
// the driver allocated on the heap while serving a request.
#include <cstdio>

#include <benchmark/benchmark.h>

#include "allocation_count.h"
#include "harness.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!vorev_bench::AllocationCountingWorks()) {
        std::fprintf(stderr, "vorev_bench: heap allocations are not being counted\n");
        return 1;
    }
    if (!vorev_bench::CountsMalloc()) {
        std::fprintf(stderr, "vorev_bench: malloc is not interposed in this build; only operator new is counted\n");
    }
    vorev_bench::UseHostLog();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (vorev_bench::AnyBenchmarkFailed()) {
        std::fprintf(stderr, "vorev_bench: at least one benchmark failed (see ERROR OCCURRED above)\n");
        return 1;
    }
    return 0;
}
