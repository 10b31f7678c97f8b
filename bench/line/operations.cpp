// One station's operations timed against the line: block reads, setpoint
// writes and switch writes, each with its wall time, its CPU time and what
// went over the line, reported as a ratio to the line-time limit.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "line_time.h"
#include "measure.h"
#include "parts.h"
#include "report.h"
#include "simulated_station.h"

namespace vorev_line {
namespace {

constexpr std::int32_t kLineTimeoutUnits = 100;  // 1 s: far above any byte gap
constexpr double kBlockReadTarget = 1.02;
// The block read's target is judged at this baud rate only.
constexpr long kJudgedBaud = 9600;

// One successful operation: the process-wide counters as differences around the call, plus the
// bytes counted from the transcript and the limit derived from them.
struct OperationSample {
    double wallSeconds;
    double cpuSeconds;   // the whole process (getrusage), as the baseline measures itself
    double waits;        // voluntary context switches of the process
    double preemptions;  // involuntary ones
    LineCounts counts;
    LineLimit limit;
};

// All repetitions of one operation on one station; failed ones only raise failures, so each
// summary covers successes alone and is all zero when none succeeded.
struct OperationFigures {
    std::vector<OperationSample> samples;  // the successful ones
    int failures = 0;

    Summary Wall() const;
    Summary Ratio() const;  // wall time / bench-line limit
    Summary Cpu() const;
    Summary Waits() const;
    Summary Preemptions() const;
    Summary BenchLimit() const;
    Summary SerialLimit() const;
    Summary SimulatorLate() const;
    Summary Excess() const;  // wall time - bench-line limit
    Summary BytesOut() const;
    Summary BytesIn() const;
};

// ok is true only when no timed operation failed; a failed first read leaves ok false and all
// three figure sets empty.
struct StationFigures {
    long baud = 0;
    int kind = 0;
    bool ok = false;
    std::string failure;
    OperationFigures blockRead;
    OperationFigures setpointWrite;
    OperationFigures switchWrite;
};

using Extract = std::function<double(const OperationSample&)>;

// Applies extract to every sample and summarizes the results; each OperationFigures accessor below
// is one such field.
Summary SummarizeBy(const std::vector<OperationSample>& samples, const Extract& extract) {
    std::vector<double> values;
    values.reserve(samples.size());
    for (const OperationSample& sample : samples) values.push_back(extract(sample));
    return Summarize(values);
}

// Runs `operation` once, timed, and counts its bytes from the transcript.
// False when the driver failed it or the transcript could not be read.
bool Measure(SimulatedStation& simulated, TranscriptReader& transcript, const std::function<std::int32_t()>& operation,
             OperationFigures* figures) {
    // The counters are read in nested order around the call, so the wall interval encloses the
    // getrusage calls and the preemption count brackets the operation most tightly.
    OperationSample sample{};
    const double wall = WallSeconds();
    const double cpu = ProcessCpuSeconds();
    const long waits = ProcessWaits();
    const long preemptions = ProcessPreemptions();
    const std::int32_t result = operation();
    sample.preemptions = static_cast<double>(ProcessPreemptions() - preemptions);
    sample.waits = static_cast<double>(ProcessWaits() - waits);
    sample.cpuSeconds = ProcessCpuSeconds() - cpu;
    sample.wallSeconds = WallSeconds() - wall;
    // NextOperation is called first, so this operation's transcript entry is read whether or not
    // the driver succeeded; a failed sample is counted and dropped.
    if (!transcript.NextOperation(&sample.counts) || result != LUM_DONE) {
        ++figures->failures;
        return false;
    }
    // The limit comes from the bytes the transcript counted and the station's baud rate.
    sample.limit = LimitFor(sample.counts, simulated.baud);
    figures->samples.push_back(sample);
    return true;
}

Summary OperationFigures::Wall() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return s.wallSeconds; });
}
Summary OperationFigures::Ratio() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return s.wallSeconds / s.limit.benchLineSeconds; });
}
Summary OperationFigures::Cpu() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return s.cpuSeconds; });
}
Summary OperationFigures::Waits() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return s.waits; });
}
Summary OperationFigures::Preemptions() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return s.preemptions; });
}
Summary OperationFigures::BenchLimit() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return s.limit.benchLineSeconds; });
}
Summary OperationFigures::SerialLimit() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return s.limit.serialLineSeconds; });
}
Summary OperationFigures::SimulatorLate() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return s.limit.simulatorLateSeconds; });
}
Summary OperationFigures::Excess() const {
    // Positive when the operation took longer than the bench-line limit, in seconds.
    return SummarizeBy(samples, [](const OperationSample& s) { return s.wallSeconds - s.limit.benchLineSeconds; });
}
Summary OperationFigures::BytesOut() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return static_cast<double>(s.counts.bytesOut); });
}
Summary OperationFigures::BytesIn() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return static_cast<double>(s.counts.bytesIn); });
}

// After ColdStart: one block read that logs on (not counted), then `reads`
// block reads, `writes` setpoint writes and `writes` switch writes (on and
// off by turns).
StationFigures MeasureOperations(SimulatedStation& simulated, int reads, int writes) {
    StationFigures figures;
    figures.baud = simulated.baud;
    figures.kind = simulated.kind;
    vorev_test::Station& station = simulated.station;
    TranscriptReader transcript(simulated.transcript);
    float values[LUM_VALUES_PER_BLOCK] = {};

    // The first read logs on, after the purge of the logoff reply that
    // ColdStart left waiting: it is not a steady-state read.
    if (!transcript.Skip() || vorev_test::BlockRead(station, kBenchUnit, values) != LUM_DONE || !transcript.Skip()) {
        figures.failure = "the first block read (with logon) failed";
        return figures;
    }
    // A failed read is counted in blockRead and the loop goes on, so later operations still run.
    for (int i = 0; i < reads; ++i) {
        Measure(
            simulated, transcript, [&] { return vorev_test::BlockRead(station, kBenchUnit, values); },
            &figures.blockRead);
    }
    for (int i = 0; i < writes; ++i) {
        // Even and odd writes ask for 45.5 and 44.0 by turns, so consecutive writes always request
        // a different setpoint.
        const float setpoint = i % 2 == 0 ? 45.5f : 44.0f;
        Measure(
            simulated, transcript,
            [&] {
                return vorev_test::SingleWrite(station, kBenchUnitControlTag, vorev_test::SetpointPoint(simulated.kind),
                                               setpoint);
            },
            &figures.setpointWrite);
    }
    for (int i = 0; i < writes; ++i) {
        // The run contact is set to 1 and 0 by turns, starting with 1.
        const float state = i % 2 == 0 ? 1.0f : 0.0f;
        Measure(
            simulated, transcript,
            [&] { return vorev_test::SingleWrite(station, kBenchUnitControlTag, vorev_test::kRunContact, state); },
            &figures.switchWrite);
    }
    // The logon read is not in this count; its failure returned earlier with its own message.
    const int failures = figures.blockRead.failures + figures.setpointWrite.failures + figures.switchWrite.failures;
    figures.ok = failures == 0;
    if (!figures.ok) figures.failure = std::to_string(failures) + " operations failed";
    return figures;
}

// Any kind other than kYorkTalk is named XL.
const char* KindName(int kind) { return kind == vorev_test::kYorkTalk ? "YORK TALK" : "XL"; }

// Only a judged operation gets a target and verdict; the verdict compares the median ratio, not
// the maximum, with kBlockReadTarget.
void ReportOperation(const std::string& what, const OperationFigures& op, long baud, bool judged) {
    // With no successful sample only the failure count is shown.
    if (op.samples.empty()) {
        Figure(what, Format("no successful sample (%d failed)", op.failures));
        return;
    }
    const Summary wall = op.Wall();
    const Summary ratio = op.Ratio();
    Figure(what + ": bytes out/in, L_serial, L_bench",
           Format("%.0f/%.0f B, %.3f s, %.3f s", op.BytesOut().median, op.BytesIn().median, op.SerialLimit().median,
                  op.BenchLimit().median));
    const std::string value =
        Format("%.3f s, ratio %.4f (max %.4f); over L_bench %.1f ms, simulator late %.1f ms", wall.median, ratio.median,
               ratio.max, op.Excess().median * 1e3, op.SimulatorLate().median * 1e3);
    if (judged) {
        Figure(what + ": wall / L_bench", value, Format("<= %.2f at %ld Bd", kBlockReadTarget, baud),
               VerdictOf(ratio.median <= kBlockReadTarget));
    } else {
        Figure(what + ": wall / L_bench", value);
    }
    Figure(what + ": CPU, wake-ups, preemptions",
           Format("%s (min %s), %.0f, %.0f", Ms(op.Cpu().median).c_str(), Ms(op.Cpu().min).c_str(), op.Waits().median,
                  op.Preemptions().median));
    if (op.failures > 0) Note(Format("%d of them failed", op.failures));
}

}  // namespace

// Station numbers run from 1 with baud outer and kind inner: bauds 9600,19200 and kinds 0,1 give
// stations 1 and 2 at 9600 Bd and 3 and 4 at 19200 Bd, kind 0 first. Every station is cold-started
// before any is measured, and one failed start ends the run with nothing measured.
bool RunOperations(const Options& options) {
    Section("Line time per operation (median of the repetitions)");
    Note(LimitFormulaText());
    std::vector<std::unique_ptr<SimulatedStation>> stations;
    int number = 1;
    for (const long baud : options.bauds) {
        for (const int kind : options.kinds) stations.push_back(StartSimulated(number++, kind, baud, true));
    }
    if (!ColdStartAll(stations, kLineTimeoutUnits)) {
        Note("a simulator did not start or a ColdStart failed");
        CloseAll(stations);
        return false;
    }
    bool ok = true;
    // Stations are measured one after another, so only one station is being operated at a time.
    for (auto& simulated : stations) {
        const StationFigures figures = MeasureOperations(*simulated, options.reads, options.writes);
        const std::string prefix = Format("%s %ld Bd", KindName(figures.kind), figures.baud);
        // A failing station fails the run, but whatever samples it has are still reported.
        if (!figures.ok) {
            Note(prefix + ": " + figures.failure);
            ok = false;
        }
        // Only block reads at kJudgedBaud get a verdict; writes are never judged.
        const bool judged = figures.baud == kJudgedBaud;
        ReportOperation(prefix + " block read", figures.blockRead, figures.baud, judged);
        // With writes at 0 the write loops do nothing, so their reports are left out.
        if (options.writes > 0) {
            ReportOperation(prefix + " setpoint write", figures.setpointWrite, figures.baud, false);
            ReportOperation(prefix + " switch write", figures.switchWrite, figures.baud, false);
        }
    }
    CloseAll(stations);
    return ok;
}

}  // namespace vorev_line
