/*
 * Measures how long the driver's read time-out really waits. For each setting it changes the
 * station's time-out, then makes block reads that fail because the list reply never comes. From
 * the host log it collects each timed-out list read, and it times each whole block read. A setting
 * stays ok only while every read ends in LUM_DEVICE_FAILED after exactly three timed-out attempts.
 */
#include "line_timeouts.h"

#include "line_clock.h"
#include "line_host_log.h"

namespace vorev_line {
namespace {

constexpr std::size_t kAttempts = 3;

}  // namespace

std::vector<TimeoutFigures> MeasureTimeouts(SimulatedStation& simulated, const std::vector<std::int32_t>& settings,
                                            int blockReads) {
    std::vector<TimeoutFigures> results;
    Station& station = simulated.station;
    float values[LUM_VALUES_PER_BLOCK] = {};
    // Logs on (the access reply comes); the list replies never do.
    BlockRead(station, values);
    for (const std::int32_t units : settings) {
        TimeoutFigures figures;
        figures.units = units;
        figures.ok = ChangeTimeout(station, units) == LUM_DONE;
        std::vector<double> reads;
        std::vector<double> blocks;
        // Once one read breaks that pattern, the remaining reads at this setting are skipped.
        for (int i = 0; figures.ok && i < blockReads; ++i) {
            ArmListMarks();
            const double start = WallSeconds();
            const std::int32_t result = BlockRead(station, values);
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

}  // namespace vorev_line
