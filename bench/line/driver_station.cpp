/*
 * Wraps the driver library's single entry point. LoadDriver resolves LumMain once into a
 * process-wide pointer, and each request helper fills one zeroed parameter block and hands it,
 * with the station's context and number, to Run. Run calls that pointer without a check, so
 * LoadDriver must have succeeded first. The simulated-station helpers start one simulator per
 * station behind a short link in the working directory and cold-start all stations on parallel
 * threads. On close they end the sessions, stop the simulators and remove the init and transcript
 * files unless KeepFiles set the keep flag.
 */
#include "driver_station.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace vorev_line {
namespace {

using LumMainFunction = std::int32_t (*)(DriverRequest*);

LumMainFunction g_lumMain = nullptr;
bool g_keepFiles = false;

std::int32_t Run(Station& station, std::int32_t command, void* params) {
    DriverRequest request{&station.context, command, station.number, 0, params};
    return g_lumMain(&request);
}

bool WriteInitFile(const Station& station) {
    char name[32];
    // The station number gives a two-digit name: station 3 writes vorEV03.int in the current
    // directory, and CloseAll removes the same name.
    std::snprintf(name, sizeof name, "vorEV%02d.int", static_cast<int>(station.number));
    std::FILE* file = std::fopen(name, "w");
    if (file == nullptr) return false;
    // The station's kind is written as the address value: 0 for YORK TALK, 1 for XL.
    std::fprintf(file, "Plc Address = %d\n", station.kind);
    return std::fclose(file) == 0;
}

}  // namespace

bool LoadDriver(const std::string& path, std::string* error) {
    if (g_lumMain != nullptr) return true;
    // The handle is never closed, so LumMain stays valid for the rest of the process; a second
    // call returns at once.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        *error = dlerror();
        return false;
    }
    g_lumMain = reinterpret_cast<LumMainFunction>(dlsym(library, "LumMain"));
    if (g_lumMain == nullptr) {
        *error = "no LumMain in " + path;
        return false;
    }
    return true;
}

std::int32_t ColdStart(Station& station, const std::string& device, std::int32_t timeoutUnits, std::uint16_t baud) {
    ColdStartParams block{};
    // The name must leave room for a terminating zero. Because the block starts zeroed, copying
    // size() bytes leaves it terminated. The init file is written before the request, and a
    // failure of either check returns -1 without calling the driver.
    if (device.size() >= sizeof block.deviceName || !WriteInitFile(station)) return -1;
    std::memcpy(block.deviceName, device.c_str(), device.size());
    block.usePort = 1;
    block.timeout = timeoutUnits;
    block.baud = baud;
    block.dataBits = 8;
    return Run(station, LUM_COLD_START, &block);
}

std::int32_t BlockRead(Station& station, float (&values)[LUM_VALUES_PER_BLOCK]) {
    BlockReadParams block{};
    // YORK TALK takes tag M101 and the character '1' as its unit; XL takes M0101 and the number 1.
    // Both read monitor points from point 1 with a block size of 84.
    block.tagName = station.kind == kYorkTalk ? "M101" : "M0101";
    block.unit = station.kind == kYorkTalk ? '1' : 1;
    block.pointKind = LUM_MONITOR_POINT;
    block.pointNumber = 1;
    block.blockSize = 84;
    block.values = values;
    return Run(station, LUM_BLOCK_READ, &block);
}

std::int32_t WritePoint(Station& station, std::int32_t point, float value) {
    SingleWriteParams block{};
    block.tagName = "C1";
    block.pointKind = LUM_CONTROL_POINT;
    block.pointNumber = point;
    block.values = &value;
    return Run(station, LUM_SINGLE_WRITE, &block);
}

std::int32_t ChangeTimeout(Station& station, std::int32_t timeoutUnits) {
    ChangeLumParams block{};
    // The whole name field is copied from the current port settings, so the same device is named
    // again and only the timeout changes.
    std::memcpy(block.deviceName, station.context.portSettings.name, sizeof block.deviceName);
    block.timeout = timeoutUnits;
    return Run(station, LUM_CHANGE_LUM_PARAMS, &block);
}

std::int32_t CloseCom(Station& station) {
    return Run(station, LUM_CLOSE_COM, nullptr);
}

std::int32_t SetpointPoint(int kind) {
    return kind == kYorkTalk ? 9 : 65;
}

std::int32_t SwitchPoint(int kind) {
    (void)kind;
    return 1;  // contact 1 starts and stops the unit on both kinds
}

void KeepFiles() {
    g_keepFiles = true;
}

std::unique_ptr<SimulatedStation> StartSimulated(int number, int kind, long baud, bool withTranscript,
                                                 const std::vector<std::string>& extra) {
    auto simulated = std::make_unique<SimulatedStation>();
    char name[32];
    std::snprintf(name, sizeof name, "./s%02d", number);
    simulated->device = name;
    std::vector<std::string> arguments{"--kind", std::to_string(kind), "--baud", std::to_string(baud), "--link", name};
    if (withTranscript) {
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
    std::atomic<int> failures{0};
    // Each station cold-starts on a thread of its own, so the pauses overlap rather than add up.
    // The counter is atomic because every thread may increment it. A station whose simulator did
    // not start counts as a failure without any request being made.
    ParallelFor(stations.size(), [&](std::size_t i) {
        SimulatedStation& s = *stations[i];
        if (!s.started ||
            ColdStart(s.station, s.device, timeoutUnits, static_cast<std::uint16_t>(s.baud)) != LUM_DONE) {
            ++failures;
        }
    });
    return failures.load() == 0;
}

void CloseAll(std::vector<std::unique_ptr<SimulatedStation>>& stations) {
    ParallelFor(stations.size(), [&](std::size_t i) {
        // A zero port is taken as a station that never opened, so it gets no CloseCom.
        if (stations[i]->station.context.port != 0) CloseCom(stations[i]->station);
    });
    for (auto& s : stations) {
        s->simulator->Stop();
        if (g_keepFiles) continue;
        if (!s->transcript.empty()) std::remove(s->transcript.c_str());
        char init[32];
        std::snprintf(init, sizeof init, "vorEV%02d.int", static_cast<int>(s->station.number));
        std::remove(init);
    }
}

}  // namespace vorev_line
