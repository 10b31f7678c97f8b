// The command line of translator-sim.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "faults.h"
#include "line.h"
#include "replay.h"
#include "translator.h"

namespace translator_sim {

struct Options {
    TranslatorConfig translator;
    LineOptions line;
    std::vector<FaultRule> faults;
    std::string transcriptPath;
    bool exitOnStdinEof = false;
    long idleExitSeconds = 0;  // 0: never
    bool help = false;
    bool version = false;
    // Scenario, state, seed and replay.
    std::string scenarioPath;
    std::string statePath;
    std::string replayPath;
    MismatchPolicy replayMismatch = MismatchPolicy::silent;
    bool seedGiven = false;
    std::uint64_t seed = 0;
};

// Parses argv (without running anything); on failure error says why.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);

std::string HelpText();

}  // namespace translator_sim
