// Many stations served from this one process: one simulator paced at the
// baud rate per station, one thread per station doing block reads back to
// back for a while after all cold starts (made at once) are done. The
// process's CPU time over that window, against its wall time, is what one
// host spends on that many stations.
#include <sys/resource.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "measure.h"
#include "parts.h"
#include "report.h"
#include "simulated_station.h"

namespace vorev_line {
namespace {

// Time-out passed to ColdStartAll for each station's cold start.
constexpr std::int32_t kTimeoutUnits = 100;
constexpr long kStationsBaud = 9600;
// A run passes when the process's CPU over the window, as a fraction of one core, stays below this
// at kTargetStations stations, whether measured there or scaled from another count.
constexpr double kCoreShareTarget = 0.10;
constexpr int kTargetStations = 64;

// Results of one MeasureManyStations run; when started is false only stations and baud are set and
// every other figure stays zero.
struct ManyStationsFigures {
    int stations = 0;
    long baud = 0;
    bool started = false;
    double windowSeconds = 0;
    double cpuSeconds = 0;  // process CPU (user and system) in the window
    double userSeconds = 0;
    double systemSeconds = 0;
    double waits = 0;         // voluntary context switches: the threads' wake-ups
    std::uint64_t reads = 0;  // successful block reads in the window
    std::uint64_t failures = 0;
    Summary readSeconds;  // wall time of each successful read

    // CPU seconds per wall second of the window, so 1.0 is one core busy throughout: 2 s of CPU in
    // a 20 s window gives 0.10. It can exceed 1 when threads run on several cores, and is 0 when
    // no window was measured.
    double CoreShare() const { return windowSeconds > 0 ? cpuSeconds / windowSeconds : 0; }
};

struct Usage {
    double user;
    double system;
    long waits;
};

// Takes user time, system time and voluntary switches from one getrusage call, so all three come
// from the same instant.
Usage ProcessUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return Usage{seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_nvcsw};
}

// Results of one station's read loop; each loop writes only its own StationLoop, so the loops
// share no mutable state.
struct StationLoop {
    std::vector<double> readSeconds;
    std::uint64_t failures = 0;
};

// Station numbers run from firstNumber to firstNumber + stations - 1. All simulators are started
// and cold-started before the window opens, so the cold starts' CPU falls outside the before and
// after usage snapshots.
ManyStationsFigures MeasureManyStations(int stations, long baud, double seconds, int firstNumber) {
    ManyStationsFigures figures;
    figures.stations = stations;
    figures.baud = baud;
    std::vector<std::unique_ptr<SimulatedStation>> simulated;
    for (int i = 0; i < stations; ++i) simulated.push_back(StartSimulated(firstNumber + i, 0, baud, false));
    figures.started = ColdStartAll(simulated, kTimeoutUnits);
    // If any station fails to start or cold-start, every simulator is closed and the figures come
    // back with started false.
    if (!figures.started) {
        CloseAll(simulated);
        return figures;
    }

    std::vector<StationLoop> loops(static_cast<std::size_t>(stations));
    // Room for one read per second of the window plus 16; more reads just grow the vector.
    for (StationLoop& loop : loops) loop.readSeconds.reserve(static_cast<std::size_t>(seconds) + 16);
    const Usage before = ProcessUsage();
    const double start = WallSeconds();
    const double end = start + seconds;
    ParallelFor(simulated.size(), [&](std::size_t i) {
        float values[LUM_VALUES_PER_BLOCK] = {};
        StationLoop& loop = loops[i];
        // A read begun just before end can finish after it, so the window is taken from the actual
        // finish, not from end.
        while (WallSeconds() < end) {
            const double readStart = WallSeconds();
            if (vorev_test::BlockRead(simulated[i]->station, kBenchUnit, values) == LUM_DONE) {
                // Only successful reads are timed; a failed read is counted and the loop goes
                // straight on to the next one.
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
    figures.waits = static_cast<double>(after.waits - before.waits);

    // Reads of all stations are pooled into one summary, so the median and max are over every
    // read, not per station.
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

}  // namespace

bool RunManyStations(const Options& options) {
    Section(Format("Stations served from one process at %ld Bd (process CPU / wall)", kStationsBaud));
    Note(
        Format("each station: a simulator paced at %ld Bd on its own pty, a thread doing block reads back to back "
               "for %.0f s after all ColdStarts (made at once)",
               kStationsBaud, options.stationSeconds));
    bool ok = true;
    // Each count gets its own simulators, numbered from 1 and closed before the next count starts.
    for (const int count : options.stations) {
        const ManyStationsFigures f = MeasureManyStations(count, kStationsBaud, options.stationSeconds, 1);
        // A failed start fails the run, but the remaining counts are still measured.
        if (!f.started) {
            Note(Format("%d stations: a simulator or ColdStart failed", count));
            ok = false;
            continue;
        }
        const double share = f.CoreShare();
        Figure(Format("%d stations: CPU share of one core", count),
               Format("%.1f %% (user %.2f s, sys %.2f s in %.1f s)", share * 100, f.userSeconds, f.systemSeconds,
                      f.windowSeconds));
        Figure(Format("%d stations: block reads, failures, read time", count),
               Format("%llu, %llu, %.3f s median (max %.3f s)", static_cast<unsigned long long>(f.reads),
                      static_cast<unsigned long long>(f.failures), f.readSeconds.median, f.readSeconds.max));
        // Both per-item figures are skipped when their divisor is zero.
        if (f.reads > 0) Figure(Format("%d stations: CPU per block read", count), Ms(f.cpuSeconds / f.reads));
        if (f.waits > 0) {
            Figure(Format("%d stations: wake-ups per second, CPU per wake-up", count),
                   Format("%.0f/s, %.1f us", f.waits / f.windowSeconds, f.cpuSeconds / f.waits * 1e6));
        }
        // CPU is scaled in proportion to stations: 16 stations at 2.0 % give 2.0 * 64 / 16 = 8.0
        // %, which passes the 10 % target.
        const double at64 = share * kTargetStations / count;
        const std::string target = Format("< %.0f %% at %d", kCoreShareTarget * 100, kTargetStations);
        if (count == kTargetStations) {
            Figure(Format("%d stations: CPU share (measured)", count), Format("%.1f %%", share * 100), target,
                   VerdictOf(share < kCoreShareTarget));
        } else {
            Figure(Format("%d stations: scaled to %d (x %d/%d)", count, kTargetStations, kTargetStations, count),
                   Format("%.1f %%", at64 * 100), target, VerdictOf(at64 < kCoreShareTarget));
        }
        // Failed reads fail the run even though every figure for this count was still reported.
        if (f.failures > 0) ok = false;
    }
    return ok;
}

}  // namespace vorev_line
