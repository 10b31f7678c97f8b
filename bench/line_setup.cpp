/*
 * Starts simulated stations and brings them up and down together. StartSimulated launches one
 * simulator with its link name and optional transcript and records whether it started.
 * ColdStartAll and CloseAll then run every station's ColdStart or CloseCom on a thread each. A
 * file-scoped flag set by KeepFiles decides whether CloseAll deletes each station's transcript and
 * init file after stopping its simulator.
 */
#include "line_setup.h"

#include <atomic>
#include <cstdio>

#include "line_parallel.h"

namespace vorev_line {
namespace {

// Read only by CloseAll and set only by KeepFiles; nothing clears it again.
bool g_keepFiles = false;

}  // namespace

void KeepFiles() {
    g_keepFiles = true;
}

std::unique_ptr<SimulatedStation> StartSimulated(int number, int kind, long baud, bool withTranscript,
                                                 const std::vector<std::string>& extra) {
    auto simulated = std::make_unique<SimulatedStation>();
    char name[32];
    // Two-digit numbering: station 7 gives "./s07", well within the driver's 11-character device
    // name.
    std::snprintf(name, sizeof name, "./s%02d", number);
    simulated->device = name;
    std::vector<std::string> arguments{"--kind", std::to_string(kind), "--baud", std::to_string(baud), "--link", name};
    if (withTranscript) {
        // device already holds its own std::string copy of the link name, so the buffer can be
        // reused for the transcript path.
        std::snprintf(name, sizeof name, "./s%02d.transcript", number);
        simulated->transcript = name;
        arguments.push_back("--transcript");
        arguments.push_back(name);
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    simulated->simulator = std::make_unique<vorev_test::SimulatorProcess>(arguments);
    simulated->baud = baud;
    simulated->station.number = number;
    simulated->station.kind = kind;
    simulated->started = simulated->simulator->Started();
    return simulated;
}

bool ColdStartAll(std::vector<std::unique_ptr<SimulatedStation>>& stations, std::int32_t timeoutUnits) {
    // Atomic because every worker thread may increment it at the same time.
    std::atomic<int> failures{0};
    ParallelFor(stations.size(), [&](std::size_t i) {
        SimulatedStation& s = *stations[i];
        // A simulator that did not start counts as a failure without ColdStart being tried.
        if (!s.started ||
            ColdStart(s.station, s.device, timeoutUnits, static_cast<std::uint16_t>(s.baud)) != LUM_DONE) {
            ++failures;
        }
    });
    return failures.load() == 0;
}

void CloseAll(std::vector<std::unique_ptr<SimulatedStation>>& stations) {
    ParallelFor(stations.size(), [&](std::size_t i) {
        // Only stations with an open port are closed.
        if (stations[i]->station.context.port != 0) CloseCom(stations[i]->station);
    });
    // ParallelFor joins every thread first, so simulators stop only after each CloseCom has
    // returned.
    for (auto& s : stations) {
        s->simulator->Stop();
        if (g_keepFiles) continue;
        if (!s->transcript.empty()) std::remove(s->transcript.c_str());
        char init[32];
        // The init file is named by the station number: station 3 gives "vorEV03.int".
        std::snprintf(init, sizeof init, "vorEV%02d.int", static_cast<int>(s->station.number));
        std::remove(init);
    }
}

}  // namespace vorev_line
