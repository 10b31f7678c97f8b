// SIGINT, SIGTERM and SIGHUP become a readable descriptor, so that every wait
// of the simulator (poll on the line, pacing, fault delays) ends at once.
#pragma once

#include <string>

namespace translator_sim {

// Installs the handlers and returns the descriptor to poll; SIGPIPE is ignored.
bool InstallStopSignals(int& stopFd, std::string& error);

// The last stop signal caught, 0 if none.
int CaughtStopSignal();

}  // namespace translator_sim
