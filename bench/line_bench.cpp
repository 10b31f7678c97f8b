// End-to-end benchmark of the driver on a line: the real libvorev.so, loaded
// as a host loads it, over pseudo-terminals against the translator simulator
// pacing its replies at the baud rate. It reports, against the limits the
// line and the protocol set:
//   - wall time of block reads, setpoint writes and switch writes, as a ratio
//     to the line-time limit (bytes from the simulator's transcript);
//   - read time-out precision (a simulator that never answers the list);
//   - CPU time per block read, beside a plain pyserial client doing the same
//     exchanges (bench/baseline_client.py) and the line's floor (the same
//     exchanges by hand, one poll and one read per wake-up);
//   - the CPU share of one core that many stations served from one process
//     take.
// Exit status: 0 when everything ran (targets missed or not), 1 when a part
// could not run, 64 on a usage error.
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "line_compare.h"
#include "line_driver.h"
#include "line_limit.h"
#include "line_many.h"
#include "line_operations.h"
#include "line_options.h"
#include "line_report.h"
#include "line_setup.h"
#include "line_timeouts.h"

namespace vorev_line {
namespace {

constexpr std::int32_t kLineTimeoutUnits = 100;  // 1 s: far above any byte gap
constexpr long kTimeoutBaud = 57600;
constexpr int kTimeoutBlockReads = 2;
constexpr double kBlockReadTarget = 1.02;
constexpr double kTimeoutToleranceSeconds = 0.010;
constexpr double kCoreShareTarget = 0.10;
constexpr int kTargetStations = 64;
constexpr long kTargetBaud = 9600;

const char* KindName(int kind) {
    return kind == kYorkTalk ? "YORK TALK" : "XL";
}

std::string Ms(double seconds) {
    return Format("%.1f ms", seconds * 1e3);
}

void ReportOperation(const std::string& what, const OperationFigures& op, long baud, bool judged) {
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
        Format("%.3f s, ratio %.4f (max %.4f); over L_bench %.1f ms, simulator late %.1f ms", wall.median,
               ratio.median, ratio.max, op.Excess().median * 1e3, op.SimulatorLate().median * 1e3);
    if (judged) {
        Figure(what + ": wall / L_bench", value, Format("<= %.2f at %ld Bd", kBlockReadTarget, baud),
               VerdictOf(ratio.median <= kBlockReadTarget));
    } else {
        Figure(what + ": wall / L_bench", value);
    }
    Figure(what + ": CPU, wake-ups, preemptions",
           Format("%s (min %s), %.0f, %.0f", Ms(op.Cpu().median).c_str(), Ms(op.Cpu().min).c_str(),
                  op.Waits().median, op.Preemptions().median));
    if (op.failures > 0) Note(Format("%d of them failed", op.failures));
}

bool RunLine(const Options& options) {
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
    for (auto& simulated : stations) {
        const StationFigures figures = MeasureOperations(*simulated, options.reads, options.writes);
        const std::string prefix = Format("%s %ld Bd", KindName(figures.kind), figures.baud);
        if (!figures.ok) {
            Note(prefix + ": " + figures.failure);
            ok = false;
        }
        const bool judged = figures.baud == kTargetBaud;
        ReportOperation(prefix + " block read", figures.blockRead, figures.baud, judged);
        if (options.writes > 0) {
            ReportOperation(prefix + " setpoint write", figures.setpointWrite, figures.baud, false);
            ReportOperation(prefix + " switch write", figures.switchWrite, figures.baud, false);
        }
    }
    CloseAll(stations);
    return ok;
}

bool RunTimeouts(const Options& options) {
    Section("Read time-out precision (block read, list never answered; 3 attempts each)");
    std::vector<std::unique_ptr<SimulatedStation>> stations;
    stations.push_back(StartSimulated(90, kYorkTalk, kTimeoutBaud, false, {"--fault", "list:silent"}));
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
               "median within 10 ms",
               VerdictOf(std::abs(t.observed.median - setting) <= kTimeoutToleranceSeconds));
        Note(Format("the whole failed block read took %.1f ms (3 x %.0f ms set)", t.blockRead.median * 1e3,
                    setting * 1e3));
    }
    CloseAll(stations);
    return ok;
}

bool RunManyStations(const Options& options) {
    Section(Format("Stations served from one process at %ld Bd (process CPU / wall)", kTargetBaud));
    Note(Format("each station: a simulator paced at %ld Bd on its own pty, a thread doing block reads back to back "
                "for %.0f s after all ColdStarts (made at once)", kTargetBaud, options.stationSeconds));
    bool ok = true;
    for (const int count : options.stations) {
        const ManyStationsFigures f = MeasureManyStations(count, kTargetBaud, options.stationSeconds, 1);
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
        if (f.reads > 0) Figure(Format("%d stations: CPU per block read", count), Ms(f.cpuSeconds / f.reads));
        if (f.waits > 0) {
            Figure(Format("%d stations: wake-ups per second, CPU per wake-up", count),
                   Format("%.0f/s, %.1f us", f.waits / f.windowSeconds, f.cpuSeconds / f.waits * 1e6));
        }
        const double at64 = share * kTargetStations / count;
        const std::string target = Format("< %.0f %% at %d", kCoreShareTarget * 100, kTargetStations);
        if (count == kTargetStations) {
            Figure(Format("%d stations: CPU share (measured)", count), Format("%.1f %%", share * 100), target,
                   VerdictOf(share < kCoreShareTarget));
        } else {
            Figure(Format("%d stations: scaled to %d (x %d/%d)", count, kTargetStations, kTargetStations, count),
                   Format("%.1f %%", at64 * 100), target, VerdictOf(at64 < kCoreShareTarget));
        }
        if (f.failures > 0) ok = false;
    }
    return ok;
}

// A working directory of its own: init files, links and transcripts. In
// memory where there is a tmpfs: a simulator that writes its transcript to a
// busy disk can stall before a reply, and that would count against the line.
bool EnterWorkDirectory(std::string* path) {
    for (const char* folder : {"/dev/shm", "/tmp"}) {
        std::string pattern = std::string(folder) + "/vorev-line-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) continue;
        if (chdir(pattern.c_str()) != 0) {
            rmdir(pattern.c_str());
            continue;
        }
        *path = pattern;
        return true;
    }
    return false;
}

}  // namespace
}  // namespace vorev_line

int main(int argc, char** argv) {
    using namespace vorev_line;
    Options options;
    std::string usage;
    if (!ParseOptions(argc, argv, &options, &usage)) {
        std::fprintf(stderr, "%s", usage.c_str());
        return 64;
    }
    if (options.help) {
        std::printf("%s", usage.c_str());
        return 0;
    }
    // A baseline client that dies must not end this program through its pipe.
    signal(SIGPIPE, SIG_IGN);
    std::string error;
    if (!LoadDriver(options.library, &error)) {
        std::fprintf(stderr, "vorev_line_bench: cannot load %s: %s\n", options.library.c_str(), error.c_str());
        return 1;
    }
    if (!OpenMarkdown(options.markdown)) {
        std::fprintf(stderr, "vorev_line_bench: cannot write %s\n", options.markdown.c_str());
        return 1;
    }
    std::string work;
    if (!EnterWorkDirectory(&work)) {
        std::fprintf(stderr, "vorev_line_bench: no working directory under /tmp\n");
        return 1;
    }
    std::printf("vorev_line_bench: %s against %s\n", options.library.c_str(), VOREV_TRANSLATOR_SIM);
    if (options.keep) {
        KeepFiles();
        std::printf("working directory (kept): %s\n", work.c_str());
    }

    bool ok = true;
    if (!options.bauds.empty()) ok = RunLine(options) && ok;
    if (!options.timeouts.empty()) ok = RunTimeouts(options) && ok;
    if (options.baselineReads > 0 && !options.bauds.empty()) ok = CompareReaders(options) && ok;
    if (!options.stations.empty()) ok = RunManyStations(options) && ok;

    CloseMarkdown();
    if (!options.keep) rmdir(work.c_str());
    std::printf("\nvorev_line_bench: %s%s\n", ok ? "done" : "a part could not run",
                AnyTargetMissed() ? "; some targets missed" : "");
    return ok ? 0 : 1;
}
