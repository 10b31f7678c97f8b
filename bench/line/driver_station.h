// The real driver library, loaded with dlopen as a host loads it, one
// station's requests through its LumMain, and simulated stations: the
// translator simulator on a pseudo-terminal of its own, reached through a
// short link in the working directory, with the driver's station on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "simulator_process.h"
#include "vorev/lum.h"

namespace vorev_line {

constexpr int kYorkTalk = 0;
constexpr int kXl = 1;

// Loads the library once; false (with the loader's reason) when it cannot.
bool LoadDriver(const std::string& path, std::string* error);

struct Station {
    StationContext context;
    std::int32_t number;  // names the init file vorEVnn.int in the current directory
    int kind;             // translator kind
};

// Writes the station's init file, then ColdStart (which pauses 6 s).
std::int32_t ColdStart(Station& station, const std::string& device, std::int32_t timeoutUnits, std::uint16_t baud);
// A block read of unit 1.
std::int32_t BlockRead(Station& station, float (&values)[LUM_VALUES_PER_BLOCK]);
std::int32_t WritePoint(Station& station, std::int32_t point, float value);
// ChangeLumParams on the same device with a new read time-out; the device is
// reopened, the translator stays logged on.
std::int32_t ChangeTimeout(Station& station, std::int32_t timeoutUnits);
std::int32_t CloseCom(Station& station);

// The setpoint and the switch point of unit 1 for the station's kind.
std::int32_t SetpointPoint(int kind);
std::int32_t SwitchPoint(int kind);

struct SimulatedStation {
    std::unique_ptr<vorev_test::SimulatorProcess> simulator;
    std::string device;      // the link, short enough for the driver's 11 characters
    std::string transcript;  // empty when none is kept
    long baud = 0;
    Station station{};
    bool started = false;
};

// Starts the simulator paced at `baud` for a station numbered `number`, with
// `extra` arguments (faults) and, when `withTranscript`, a transcript.
std::unique_ptr<SimulatedStation> StartSimulated(int number, int kind, long baud, bool withTranscript,
                                                 const std::vector<std::string>& extra = {});

// ColdStart of every station at once (each pauses 6 s); true when all worked.
bool ColdStartAll(std::vector<std::unique_ptr<SimulatedStation>>& stations, std::int32_t timeoutUnits);

// CloseCom of every station at once, then the simulators end; their files
// are removed unless KeepFiles was called.
void CloseAll(std::vector<std::unique_ptr<SimulatedStation>>& stations);
void KeepFiles();

// Runs fn(0) .. fn(count - 1) on threads of their own and waits for all.
template <typename Function>
void ParallelFor(std::size_t count, Function function) {
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i) threads.emplace_back(function, i);
    for (std::thread& thread : threads) thread.join();
}

}  // namespace vorev_line
