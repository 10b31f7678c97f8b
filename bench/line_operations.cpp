/*
 * Times one station's driver operations against the line-time limit. MeasureOperations makes an
 * uncounted logon read, then runs each block read, setpoint write and switch write through
 * Measure. Measure takes clock and context-switch readings around the call and pairs the call with
 * the next operation in the simulator's transcript. The transcript must advance exactly once per
 * driver operation, skipped ones included, or later counts land on the wrong sample. Each
 * OperationFigures accessor summarizes one field of the successful samples.
 */
#include "line_operations.h"

#include <functional>

#include "line_clock.h"

namespace vorev_line {
namespace {

using Extract = std::function<double(const OperationSample&)>;

// The projection lets every accessor below share one path into Summarize.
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
    OperationSample sample{};
    const double wall = WallSeconds();
    const double cpu = ProcessCpuSeconds();
    const double threadCpu = ThreadCpuSeconds();
    const long waits = ProcessWaits();
    const long preemptions = ProcessPreemptions();
    const std::int32_t result = operation();
    // Readings are taken back in reverse order of their snapshots, so each interval encloses those
    // inside it and the wall time spans all the others.
    sample.preemptions = static_cast<double>(ProcessPreemptions() - preemptions);
    sample.waits = static_cast<double>(ProcessWaits() - waits);
    sample.threadCpuSeconds = ThreadCpuSeconds() - threadCpu;
    sample.cpuSeconds = ProcessCpuSeconds() - cpu;
    sample.wallSeconds = WallSeconds() - wall;
    // NextOperation runs before the result is checked, so the transcript advances even when the
    // driver failed and stays aligned with the next operation; either failure only counts and
    // drops the sample.
    if (!transcript.NextOperation(&sample.counts) || result != LUM_DONE) {
        ++figures->failures;
        return false;
    }
    // The limit uses this station's own baud, so each sample is judged against its own line.
    sample.limit = LimitFor(sample.counts, simulated.baud);
    figures->samples.push_back(sample);
    return true;
}

}  // namespace

Summary OperationFigures::Wall() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return s.wallSeconds; });
}
// A wall time of 0.6 s against a bench limit of 0.5 s gives 1.2 here, and Excess gives 0.1 s for
// the same sample.
Summary OperationFigures::Ratio() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return s.wallSeconds / s.limit.benchLineSeconds; });
}
Summary OperationFigures::Cpu() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return s.cpuSeconds; });
}
Summary OperationFigures::ThreadCpu() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return s.threadCpuSeconds; });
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
    return SummarizeBy(samples, [](const OperationSample& s) { return s.wallSeconds - s.limit.benchLineSeconds; });
}
Summary OperationFigures::BytesOut() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return static_cast<double>(s.counts.bytesOut); });
}
Summary OperationFigures::BytesIn() const {
    return SummarizeBy(samples, [](const OperationSample& s) { return static_cast<double>(s.counts.bytesIn); });
}

StationFigures MeasureOperations(SimulatedStation& simulated, int reads, int writes) {
    StationFigures figures;
    figures.baud = simulated.baud;
    figures.kind = simulated.station.kind;
    Station& station = simulated.station;
    // Reads the simulator's transcript from its start: the first Skip passes over what came before
    // the logon read, the ColdStart, and the second passes over the logon read itself, so
    // Measure's first NextOperation meets the first timed read.
    TranscriptReader transcript(simulated.transcript);
    float values[LUM_VALUES_PER_BLOCK] = {};

    // The first read logs on, after the purge of the logoff reply that
    // ColdStart left waiting: it is not a steady-state read.
    if (!transcript.Skip() || BlockRead(station, values) != LUM_DONE || !transcript.Skip()) {
        figures.failure = "the first block read (with logon) failed";
        return figures;
    }
    for (int i = 0; i < reads; ++i) {
        // A failed read is counted in blockRead.failures and the loop goes on, so reads is the
        // number of attempts, not of successes.
        Measure(simulated, transcript, [&] { return BlockRead(station, values); }, &figures.blockRead);
    }
    for (int i = 0; i < writes; ++i) {
        // Alternates 45.5 and 44.0, so consecutive writes never send the same value.
        const float setpoint = i % 2 == 0 ? 45.5f : 44.0f;
        Measure(simulated, transcript, [&] { return WritePoint(station, SetpointPoint(station.kind), setpoint); },
                &figures.setpointWrite);
    }
    for (int i = 0; i < writes; ++i) {
        // On, off, on by turns: an odd writes count ends with the unit switched on.
        const float state = i % 2 == 0 ? 1.0f : 0.0f;
        Measure(simulated, transcript, [&] { return WritePoint(station, SwitchPoint(station.kind), state); },
                &figures.switchWrite);
    }
    // ok rests only on these counts; a failed logon read has already returned with ok still false.
    const int failures = figures.blockRead.failures + figures.setpointWrite.failures + figures.switchWrite.failures;
    figures.ok = failures == 0;
    if (!figures.ok) figures.failure = std::to_string(failures) + " operations failed";
    return figures;
}

}  // namespace vorev_line
