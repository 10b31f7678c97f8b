// The line benchmark's stations on the test host (tests/support): the driver
// loaded from the path the run names, and stations each on a translator
// simulator of its own, paced at a baud rate on a pseudo-terminal and reached
// through a short link in the working directory; their cold starts and their
// closes made all at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "measure.h"
#include "support/simulator_process.h"
#include "support/station.h"

namespace vorev_line {

// The unit every station reads and writes, and the tag its writes name.
constexpr int kBenchUnit = 1;
constexpr char kBenchUnitControlTag[] = "C1";

// Loads the driver at `path` for every station started afterwards; false
// (with the loader's reason) when it cannot.
bool LoadDriver(const std::string& path, std::string* error);

struct SimulatedStation {
    std::unique_ptr<vorev_test::SimulatorProcess> simulator;
    std::string device;      // the link, short enough for the driver's 11 characters
    std::string transcript;  // empty when none is kept
    long baud = 0;
    int kind = 0;  // translator kind, written to the station's init file before its ColdStart
    vorev_test::Station station{};
    bool started = false;
};

// Starts the simulator paced at `baud` for a station numbered `number`, with
// `extra` arguments (faults) and, when `withTranscript`, a transcript.
std::unique_ptr<SimulatedStation> StartSimulated(int number, int kind, long baud, bool withTranscript,
                                                 const std::vector<std::string>& extra = {});

// Writes every station's init file, then ColdStart of every station at once
// (each pauses 6 s); true when all worked.
bool ColdStartAll(std::vector<std::unique_ptr<SimulatedStation>>& stations, std::int32_t timeoutUnits);

// CloseCom of every station at once, then the simulators end; their files
// are removed unless KeepFiles was called.
void CloseAll(std::vector<std::unique_ptr<SimulatedStation>>& stations);
void KeepFiles();

// One block read of the bench unit by the driver, measured as the other
// readers measure theirs.
ReadSample DriverRead(vorev_test::Station& station);

// Runs fn(0) .. fn(count - 1) on threads of their own and waits for all.
template <typename Function>
void ParallelFor(std::size_t count, Function function) {
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i) threads.emplace_back(function, i);
    for (std::thread& thread : threads) thread.join();
}

}  // namespace vorev_line
