/*
 * Measures the process CPU that many concurrent stations cost. It starts one simulated station per
 * number from firstNumber, cold-starts them all, and then runs one block-read loop per station in
 * parallel until a shared deadline. Each loop writes only its own StationLoop, so the threads
 * share no counters. After the parallel run returns, getrusage deltas give the CPU and wake-ups
 * over the window, and the per-read times are pooled into one summary. The stations are closed on
 * both return paths.
 */
#include "line_many.h"

#include <sys/resource.h>

#include <memory>
#include <vector>

#include "line_clock.h"
#include "line_parallel.h"
#include "line_setup.h"

namespace vorev_line {
namespace {

constexpr std::int32_t kTimeoutUnits = 100;

struct Usage {
    double user;
    double system;
    long waits;
};

Usage ProcessUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Microseconds are scaled, so 1 s and 250000 us give 1.25.
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    // ru_nvcsw counts voluntary switches only, the times a thread blocked waiting.
    return Usage{seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_nvcsw};
}

struct StationLoop {
    std::vector<double> readSeconds;
    std::uint64_t failures = 0;
};

}  // namespace

ManyStationsFigures MeasureManyStations(int stations, long baud, double seconds, int firstNumber) {
    ManyStationsFigures figures;
    figures.stations = stations;
    figures.baud = baud;
    std::vector<std::unique_ptr<SimulatedStation>> simulated;
    for (int i = 0; i < stations; ++i) simulated.push_back(StartSimulated(firstNumber + i, 0, baud, false));
    figures.started = ColdStartAll(simulated, kTimeoutUnits);
    if (!figures.started) {
        CloseAll(simulated);
        return figures;
    }

    std::vector<StationLoop> loops(static_cast<std::size_t>(stations));
    // Reserves one slot per second of the window plus 16, so that push_back seldom reallocates
    // inside the timed loop.
    for (StationLoop& loop : loops) loop.readSeconds.reserve(static_cast<std::size_t>(seconds) + 16);
    const Usage before = ProcessUsage();
    const double start = WallSeconds();
    const double end = start + seconds;
    ParallelFor(simulated.size(), [&](std::size_t i) {
        float values[LUM_VALUES_PER_BLOCK] = {};
        StationLoop& loop = loops[i];
        // A read that starts just before the deadline still runs to its end, so the window can
        // exceed seconds by up to one read.
        while (WallSeconds() < end) {
            const double readStart = WallSeconds();
            if (BlockRead(simulated[i]->station, values) == LUM_DONE) {
                loop.readSeconds.push_back(WallSeconds() - readStart);
            } else {
                ++loop.failures;
            }
        }
    });
    figures.windowSeconds = WallSeconds() - start;
    const Usage after = ProcessUsage();
    figures.userSeconds = after.user - before.user;
    figures.systemSeconds = after.system - before.system;
    figures.cpuSeconds = figures.userSeconds + figures.systemSeconds;
    // Differences of process-wide counters, so they include every thread's work in the window, not
    // only the read loops.
    figures.waits = static_cast<double>(after.waits - before.waits);

    std::vector<double> all;
    for (const StationLoop& loop : loops) {
        all.insert(all.end(), loop.readSeconds.begin(), loop.readSeconds.end());
        figures.failures += loop.failures;
    }
    figures.reads = all.size();
    figures.readSeconds = Summarize(all);
    CloseAll(simulated);
    return figures;
}

}  // namespace vorev_line
