// What every part of the line benchmark shares: the simulator and baseline
// programs, and a simulated station (the translator simulator on a
// pseudo-terminal of its own, reached through a short link in the working
// directory, and the driver's station on it).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "line_driver.h"
#include "line_transcript.h"
#include "simulator_process.h"

namespace vorev_line {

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

}  // namespace vorev_line
