// The simulator's run: open the line, answer telegrams as they arrive, carry
// out faults, and stop on a signal, end of standard input or idleness.
#pragma once

#include <cstdio>

#include "options.h"

namespace translator_sim {

// Runs until told to stop; the device name goes to out. Returns the exit
// status: 0 after a clean stop, 1 when the line could not be opened or failed,
// 2 when a scenario, state or replay file was refused.
int RunSession(Options& options, std::FILE* out);

}  // namespace translator_sim
