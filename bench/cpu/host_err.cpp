// The host's logging function, exported from the benchmark executable so the
// driver finds it as it finds a real host's. It formats the line as a host
// would and throws it away: the log path costs its CPU time, and the console
// stays quiet.
#include <cstdarg>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "allocation_count.h"

extern "C" __attribute__((visibility("default"), format(printf, 2, 3))) int err(int level, const char* format, ...);

extern "C" int err(int level, const char* format, ...) {
    const vorev_bench::OwnerScope host(vorev_bench::Owner::kHost);
    char text[4096];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(level);
    return length < 0 ? -1 : 0;
}
