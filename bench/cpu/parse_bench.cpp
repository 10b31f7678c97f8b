// Tag address parsing through LumMain: SingleParse for both translator kinds
// and the refusals, and BlockParse, which also logs a line.
#include <cstring>

#include "harness.h"

namespace vorev_bench {
namespace {

// Times LumMain's two parse commands on fixed address strings; each benchmark first checks that an
// untimed request returns the expected result, LUM_DONE or LUM_REFUSED, then counts allocations
// over the timed loop with each request run as the driver.
constexpr std::int32_t kYorkTalk = 0;
constexpr std::int32_t kXl = 1;
// Passed as the count of every request, single and block parses alike.
constexpr std::int32_t kBlockCount = 84;

void Parse(benchmark::State& state, std::int32_t command, std::int32_t translator, const char* address,
           std::int32_t expected) {
    StationContext context;
    // Zeroed so the translator kind is the only station state the parser sees set.
    std::memset(&context, 0, sizeof context);
    context.translator = translator;
    ParseParams params{};
    params.address = address;
    params.count = kBlockCount;
    DriverRequest request{&context, command, 1, 0, &params};

    // A wrong result fails the benchmark before any timing, so the loop only times requests
    // already checked.
    if (LumMain(&request) != expected) {  // the uncounted first request
        Fail(state, std::string("unexpected result for ") + address);
        return;
    }
    ResetAllocationCounts();
    for (auto _ : state) {
        // DoNotOptimize keeps the result, and ClobberMemory keeps the parser's writes, from being
        // dropped.
        benchmark::DoNotOptimize(CallDriver(request));
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, CurrentAllocationCounts());
}

void SingleParse(benchmark::State& state, std::int32_t translator, const char* address, std::int32_t expected) {
    Parse(state, LUM_SINGLE_PARSE, translator, address, expected);
}

void BlockParse(benchmark::State& state, std::int32_t translator, const char* address, std::int32_t expected) {
    Parse(state, LUM_BLOCK_PARSE, translator, address, expected);
}

BENCHMARK_CAPTURE(SingleParse, york_monitor_M142, kYorkTalk, "M142", LUM_DONE);
BENCHMARK_CAPTURE(SingleParse, york_control_c109, kYorkTalk, "c109", LUM_DONE);
BENCHMARK_CAPTURE(SingleParse, xl_monitor_M0342, kXl, "M0342", LUM_DONE);
BENCHMARK_CAPTURE(SingleParse, xl_control_C065_12, kXl, "C065 12", LUM_DONE);
// Refusals are timed too and must also stay free of heap allocations.
BENCHMARK_CAPTURE(SingleParse, refused_kind_X101, kYorkTalk, "X101", LUM_REFUSED);
BENCHMARK_CAPTURE(SingleParse, refused_long_M1012345, kYorkTalk, "M1012345", LUM_REFUSED);
BENCHMARK_CAPTURE(BlockParse, york_M101, kYorkTalk, "M101", LUM_DONE);
BENCHMARK_CAPTURE(BlockParse, xl_M0101, kXl, "M0101", LUM_DONE);

}  // namespace
}  // namespace vorev_bench
