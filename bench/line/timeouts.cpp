// Read time-out precision: block reads against a simulator that never
// answers the list telegram. Each of the three attempts of such a read waits
// one read time-out for the 430-byte reply; the driver's log shows when each
// list telegram went out and when its reply was given up.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "list_marks.h"
#include "measure.h"
#include "parts.h"
#include "report.h"
#include "simulated_station.h"

namespace vorev_line {
namespace {

constexpr long kTimeoutBaud = 57600;
constexpr int kTimeoutBlockReads = 2;
constexpr double kTimeoutToleranceSeconds = 0.010;
constexpr std::size_t kAttempts = 3;

struct TimeoutFigures {
    std::int32_t units = 0;  // the setting, 10 ms units
    Summary blockRead;       // each whole failed block read, seconds
    Summary observed;        // each timed-out read, seconds
    bool ok = false;
};

// `simulated` runs with "--fault list:silent" and has been cold-started.
// Makes `blockReads` block reads at each setting.
std::vector<TimeoutFigures> MeasureTimeouts(SimulatedStation& simulated, const std::vector<std::int32_t>& settings,
                                            int blockReads) {
    std::vector<TimeoutFigures> results;
    vorev_test::Station& station = simulated.station;
    float values[LUM_VALUES_PER_BLOCK] = {};
    // Logs on (the access reply comes); the list replies never do.
    vorev_test::BlockRead(station, kBenchUnit, values);
    for (const std::int32_t units : settings) {
        TimeoutFigures figures;
        figures.units = units;
        // The same device with a new read time-out: the driver reopens it, the
        // translator stays logged on.
        figures.ok = vorev_test::ChangeDevice(station, simulated.device, units) == LUM_DONE;
        std::vector<double> reads;
        std::vector<double> blocks;
        for (int i = 0; figures.ok && i < blockReads; ++i) {
            ArmListMarks();
            const double start = WallSeconds();
            const std::int32_t result = vorev_test::BlockRead(station, kBenchUnit, values);
            blocks.push_back(WallSeconds() - start);
            DisarmListMarks();
            double durations[kAttempts] = {};
            const std::size_t count = TimedOutListReads(durations, kAttempts);
            reads.insert(reads.end(), durations, durations + count);
            figures.ok = result == LUM_DEVICE_FAILED && count == kAttempts;
        }
        figures.observed = Summarize(reads);
        figures.blockRead = Summarize(blocks);
        results.push_back(figures);
    }
    return results;
}

}  // namespace

bool RunTimeouts(const Options& options) {
    Section("Read time-out precision (block read, list never answered; 3 attempts each)");
    std::vector<std::unique_ptr<SimulatedStation>> stations;
    stations.push_back(StartSimulated(90, vorev_test::kYorkTalk, kTimeoutBaud, false, {"--fault", "list:silent"}));
    if (!ColdStartAll(stations, options.timeouts.front())) {
        CloseAll(stations);
        Note("the simulator did not start or ColdStart failed");
        return false;
    }
    bool ok = true;
    Note("each read: from the list telegram's send to the driver giving its reply up, from the driver's log");
    for (const TimeoutFigures& t : MeasureTimeouts(*stations.front(), options.timeouts, kTimeoutBlockReads)) {
        const double setting = t.units * 0.010;
        if (!t.ok) {
            Figure(Format("read time-out %d units", t.units), "could not be measured");
            ok = false;
            continue;
        }
        Figure(Format("read time-out %d units (%.0f ms): observed per read", t.units, setting * 1e3),
               Format("%.1f ms median (%.1f-%.1f ms, %zu reads)", t.observed.median * 1e3, t.observed.min * 1e3,
                      t.observed.max * 1e3, t.observed.count),
               "median within 10 ms", VerdictOf(std::abs(t.observed.median - setting) <= kTimeoutToleranceSeconds));
        Note(Format("the whole failed block read took %.1f ms (3 x %.0f ms set)", t.blockRead.median * 1e3,
                    setting * 1e3));
    }
    CloseAll(stations);
    return ok;
}

}  // namespace vorev_line
