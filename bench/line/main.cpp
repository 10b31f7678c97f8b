// End-to-end benchmark of the driver on a line: the real libvorev.so, loaded
// as a host loads it, over pseudo-terminals against the translator simulator
// pacing its replies at the baud rate. It reports, against the limits the
// line and the protocol set:
//   - wall time of block reads, setpoint writes and switch writes, as a ratio
//     to the line-time limit (bytes from the simulator's transcript);
//   - read time-out precision (a simulator that never answers the list);
//   - CPU time per block read, beside a plain pyserial client doing the same
//     exchanges (baseline_client.py) and the line's floor (the same
//     exchanges by hand, one poll and one read per wake-up);
//   - block reads in each delivery mode of the simulator (byte by byte, UART
//     FIFO bursts, USB packets, pages of varying length) beside a floor
//     reader of the same line;
//   - the CPU share of one core that many stations served from one process
//     take.
// Exit status: 0 when everything ran (targets missed or not), 1 when a part
// could not run, 64 on a usage error.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "options.h"
#include "parts.h"
#include "report.h"
#include "simulated_station.h"
#include "support/host_log.h"
#include "support/simulator_process.h"

namespace vorev_line {
namespace {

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
    // The host throws the driver's lines away; the read time-out part
    // watches them as they come (list_marks.h).
    vorev_test::KeepLog(vorev_test::LogKeeping::kCountOnly);
    std::string error;
    if (!LoadDriver(options.library, &error)) {
        std::fprintf(stderr, "vorev_line_bench: %s\n", error.c_str());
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
    std::printf("vorev_line_bench: %s against %s\n", options.library.c_str(), vorev_test::BuiltSimulatorPath().c_str());
    if (options.keep) {
        KeepFiles();
        std::printf("working directory (kept): %s\n", work.c_str());
    }

    bool ok = true;
    if (!options.bauds.empty() && options.reads > 0) ok = RunOperations(options) && ok;
    if (!options.timeouts.empty()) ok = RunTimeouts(options) && ok;
    if (options.baselineReads > 0 && !options.bauds.empty()) ok = CompareReaders(options) && ok;
    if (!options.modes.empty() && !options.bauds.empty()) ok = RunModes(options) && ok;
    if (!options.stations.empty()) ok = RunManyStations(options) && ok;

    CloseMarkdown();
    if (!options.keep) rmdir(work.c_str());
    std::printf("\nvorev_line_bench: %s%s\n", ok ? "done" : "a part could not run",
                AnyTargetMissed() ? "; some targets missed" : "");
    return ok ? 0 : 1;
}
