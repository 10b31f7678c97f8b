// CPU per block read of three readers side by side on the same line: the
// driver, the pyserial baseline client and the line's floor (a bare reader).
// They take turns, one block read each per round, so that each round's
// figures are taken under the same conditions on the machine; the ratios are
// taken per round.
#include <memory>
#include <vector>

#include "baseline_client.h"
#include "floor_reader.h"
#include "measure.h"
#include "parts.h"
#include "report.h"
#include "simulated_station.h"

namespace vorev_line {
namespace {

// Read time-out given to the ColdStart of each driver station: 100 units, 1 s.
constexpr std::int32_t kTimeoutUnits = 100;
// The baseline client must spend at least ten times the driver's CPU per block read, judged on the
// median of the per-round ratios.
constexpr double kCpuTargetFactor = 10.0;
// Driver stations take numbers 70, 71, … one per baud rate, and each CompareAt then takes two more
// for its own simulators. For example, bauds {9600, 19200, 57600} give drivers 70–72, then 73/74,
// 75/76 and 77/78.
constexpr int kFirstStation = 70;

// Entry i of each vector comes from round i. CpuRatios and the wall ratio rely on this to pair the
// readers round by round.
struct Rounds {
    std::vector<ReadSample> driver;
    std::vector<ReadSample> baseline;
    std::vector<ReadSample> floor;
};

// Projects one field out of each sample and summarizes those values.
template <typename Field>
Summary Of(const std::vector<ReadSample>& samples, Field field) {
    std::vector<double> values;
    for (const ReadSample& sample : samples) values.push_back(field(sample));
    return Summarize(values);
}

// One line per reader: median wall time, median CPU in ms with the minimum in parentheses, median
// wake-ups, and CPU per wake-up as median CPU over median wake-ups. For example, 2 ms over 40
// wake-ups gives 50 us. It prints 0 when there were no wake-ups.
void ReportReader(const std::string& what, const std::vector<ReadSample>& samples) {
    const Summary wall = Of(samples, [](const ReadSample& s) { return s.wallSeconds; });
    const Summary cpu = Of(samples, [](const ReadSample& s) { return s.cpuSeconds; });
    const Summary waits = Of(samples, [](const ReadSample& s) { return s.waits; });
    Figure(what + ": wall, CPU (min), wake-ups",
           Format("%.3f s, %.1f ms (%.1f ms), %.0f (%.1f us CPU each)", wall.median, cpu.median * 1e3, cpu.min * 1e3,
                  waits.median, waits.median > 0 ? cpu.median / waits.median * 1e6 : 0.0));
}

// The ratio of `top` to `bottom` CPU time in each round.
Summary CpuRatios(const std::vector<ReadSample>& top, const std::vector<ReadSample>& bottom) {
    // Pairs samples only up to the shorter vector and skips rounds where `bottom` used no CPU, so
    // there can be fewer ratios than rounds. For example, 4 ms over 0.5 ms gives 8.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < top.size() && i < bottom.size(); ++i) {
        if (bottom[i].cpuSeconds > 0) ratios.push_back(top[i].cpuSeconds / bottom[i].cpuSeconds);
    }
    return Summarize(ratios);
}

// One baud rate: a cold-started driver station, a baseline client and a
// floor reader, each on a simulator of its own; `rounds` rounds.
bool CompareAt(const Options& options, SimulatedStation& driver, int number) {
    const long baud = driver.baud;
    std::vector<std::unique_ptr<SimulatedStation>> simulators;
    simulators.push_back(StartSimulated(number, 0, baud, false));
    simulators.push_back(StartSimulated(number + 1, 0, baud, false));
    BaselineClient baseline;
    FloorReader floor;
    // Every later step is guarded by `ok`, so nothing runs once either simulator has failed to
    // start.
    bool ok = simulators[0]->started && simulators[1]->started;
    if (ok && !baseline.Start(options.python, options.baselineScript, simulators[0]->device, baud)) {
        Note(Format("%ld Bd: %s", baud, baseline.Failure().c_str()));
        ok = false;
    }
    if (ok && !floor.Open(simulators[1]->device, baud)) {
        Note(Format("%ld Bd: the floor reader could not log on", baud));
        ok = false;
    }
    // The driver's first read logs on; it is not a steady-state read.
    if (ok && !DriverRead(driver.station).ok) {
        Note(Format("%ld Bd: the driver's first block read failed", baud));
        ok = false;
    }
    Rounds rounds;
    // Rounds stop after the first one in which any reader failed, and each failing reader of that
    // round gets its own note.
    for (int i = 0; ok && i < options.baselineReads; ++i) {
        rounds.driver.push_back(DriverRead(driver.station));
        rounds.baseline.push_back(baseline.Read());
        rounds.floor.push_back(floor.Read());
        ok = rounds.driver.back().ok && rounds.baseline.back().ok && rounds.floor.back().ok;
        if (!rounds.driver.back().ok) Note(Format("%ld Bd: round %d: the driver's block read failed", baud, i + 1));
        if (!rounds.baseline.back().ok) Note(Format("%ld Bd: round %d: %s", baud, i + 1, baseline.Failure().c_str()));
        if (!rounds.floor.back().ok) Note(Format("%ld Bd: round %d: the floor reader's read failed", baud, i + 1));
    }
    // Both simulators are closed here, before the early return, so they end whether or not the
    // rounds succeeded.
    CloseAll(simulators);
    if (!ok) return false;

    ReportReader(Format("floor %ld Bd block read", baud), rounds.floor);
    ReportReader(Format("baseline %ld Bd block read", baud), rounds.baseline);
    ReportReader(Format("driver %ld Bd block read", baud), rounds.driver);
    // Median of the per-round ratio of the driver's wall time to the baseline's.
    const Summary wallRatio = [&] {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < rounds.driver.size(); ++i) {
            ratios.push_back(rounds.driver[i].wallSeconds / rounds.baseline[i].wallSeconds);
        }
        return Summarize(ratios);
    }();
    Figure(Format("%ld Bd wall time driver / baseline", baud), Format("%.3f", wallRatio.median));
    Figure(Format("%ld Bd CPU driver / floor", baud), Format("%.2f", CpuRatios(rounds.driver, rounds.floor).median));
    Figure(Format("%ld Bd CPU baseline / floor (the most a reader woken per byte can gain)", baud),
           Format("%.1fx", CpuRatios(rounds.baseline, rounds.floor).median));
    // Baseline CPU over driver CPU, per round. For example, 20 ms against 1.5 ms gives 13.3x,
    // which meets the 10x target.
    const double factor = CpuRatios(rounds.baseline, rounds.driver).median;
    Figure(Format("%ld Bd CPU per block read, baseline / driver", baud), Format("%.1fx", factor),
           Format(">= %.0fx", kCpuTargetFactor), VerdictOf(factor >= kCpuTargetFactor));
    return true;
}

}  // namespace

// Starts one driver station per baud rate and cold-starts them all at once, then compares each
// rate in turn on the same drivers, closing them all at the end.
bool CompareReaders(const Options& options) {
    Section("CPU per block read: driver, a plain pyserial client, and the line's floor");
    Note("CPU: getrusage(RUSAGE_SELF) user+system around each block read, in each reader's process;");
    Note("wake-ups: its voluntary context switches (each a sleep, until input came or while bytes");
    Note("gathered). The three take turns, one block read each per round, on simulators of their own;");
    Note("medians, ratios per round.");
    Note("floor: the same exchanges by hand on the raw device, one poll and one read of all that waits per");
    Note("wake-up, nothing else: the least a reader woken for every byte can spend.");
    std::vector<std::unique_ptr<SimulatedStation>> drivers;
    int number = kFirstStation;
    for (const long baud : options.bauds) drivers.push_back(StartSimulated(number++, 0, baud, false));
    if (!ColdStartAll(drivers, kTimeoutUnits)) {
        Note("a simulator did not start or a ColdStart failed");
        CloseAll(drivers);
        return false;
    }
    bool ok = true;
    for (auto& driver : drivers) {
        // `CompareAt` comes before `&& ok` so every baud rate is still compared after an earlier
        // one failed.
        ok = CompareAt(options, *driver, number) && ok;
        number += 2;
    }
    CloseAll(drivers);
    return ok;
}

}  // namespace vorev_line
