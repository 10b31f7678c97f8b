/*
 * Keeps the loaded driver's entry point in a file-wide pointer that every station's call goes
 * through, so LoadDriver must succeed before a station started here is used. StartSimulated builds
 * the simulator's arguments and fills the station. ColdStartAll and CloseAll act on a list of such
 * stations with one thread per station, and DriverRead times one block read.
 */
#include "simulated_station.h"

#include <atomic>
#include <cstdio>

#include "support/driver_library.h"
#include "support/init_file.h"

namespace vorev_line {
namespace {

vorev_test::LumMainFunction g_lumMain = nullptr;
bool g_keepFiles = false;

// Each station's call points here, so all stations share the one loaded driver.
std::int32_t CallLoadedDriver(DriverRequest& request) { return g_lumMain(&request); }

}  // namespace

bool LoadDriver(const std::string& path, std::string* error) {
    // Once loaded, later calls keep the first driver, even when given another path.
    if (g_lumMain != nullptr) return true;
    const vorev_test::DriverLibrary library = vorev_test::LoadDriverLibrary(path);
    if (library.lumMain == nullptr) {
        *error = library.error;
        return false;
    }
    g_lumMain = library.lumMain;
    return true;
}

void KeepFiles() { g_keepFiles = true; }

std::unique_ptr<SimulatedStation> StartSimulated(int number, int kind, long baud, bool withTranscript,
                                                 const std::vector<std::string>& extra) {
    auto simulated = std::make_unique<SimulatedStation>();
    char name[32];
    // Number 7 gives the link "./s07". `name` is reused below for the transcript path.
    std::snprintf(name, sizeof name, "./s%02d", number);
    simulated->device = name;
    std::vector<std::string> arguments{"--kind", std::to_string(kind), "--baud", std::to_string(baud), "--link", name};
    if (withTranscript) {
        std::snprintf(name, sizeof name, "./s%02d.transcript", number);
        simulated->transcript = name;
        arguments.push_back("--transcript");
        arguments.push_back(name);
    }
    // Extra arguments such as faults go after the fixed ones.
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    simulated->simulator = std::make_unique<vorev_test::SimulatorProcess>(arguments);
    simulated->baud = baud;
    simulated->kind = kind;
    simulated->station.number = number;
    simulated->station.call = &CallLoadedDriver;
    // Only records whether the process started; ColdStartAll skips and counts a station that did
    // not.
    simulated->started = simulated->simulator->Started();
    return simulated;
}

bool ColdStartAll(std::vector<std::unique_ptr<SimulatedStation>>& stations, std::int32_t timeoutUnits) {
    // Atomic because each station's lambda runs on a thread of its own.
    std::atomic<int> failures{0};
    ParallelFor(stations.size(), [&](std::size_t i) {
        SimulatedStation& s = *stations[i];
        if (!s.started || !vorev_test::WriteInitFile(s.station.number, s.kind) ||
            vorev_test::ColdStart(s.station, s.device, timeoutUnits, static_cast<std::uint16_t>(s.baud)) != LUM_DONE) {
            ++failures;
        }
    });
    return failures.load() == 0;
}

void CloseAll(std::vector<std::unique_ptr<SimulatedStation>>& stations) {
    ParallelFor(stations.size(), [&](std::size_t i) {
        // CloseCom runs only for stations whose context port is non-zero.
        if (stations[i]->station.context.port != 0) vorev_test::CloseCom(stations[i]->station);
    });
    // Simulators are stopped one by one after all closes have finished.
    for (auto& s : stations) {
        s->simulator->Stop();
        if (g_keepFiles) continue;
        if (!s->transcript.empty()) std::remove(s->transcript.c_str());
        vorev_test::RemoveInitFile(s->station.number);
    }
}

ReadSample DriverRead(vorev_test::Station& station) {
    // The values read are discarded; only the outcome and its cost count.
    float values[LUM_VALUES_PER_BLOCK] = {};
    ReadSample sample;
    const double wall = WallSeconds();
    const double cpu = ProcessCpuSeconds();
    const long waits = ProcessWaits();
    // The measurements bracket only BlockRead. CPU and wake-ups are process-wide, so other
    // threads' work in that span counts too.
    sample.ok = vorev_test::BlockRead(station, kBenchUnit, values) == LUM_DONE;
    sample.cpuSeconds = ProcessCpuSeconds() - cpu;
    sample.wallSeconds = WallSeconds() - wall;
    sample.waits = static_cast<double>(ProcessWaits() - waits);
    return sample;
}

}  // namespace vorev_line
