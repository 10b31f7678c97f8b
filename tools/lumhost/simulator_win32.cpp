/*
 * Windows stubs: the simulator is reported unavailable, every start fails with an explanatory
 * message and stopping does nothing.
 */
#include "platform.h"

namespace lumhost {

bool SimulatorAvailable() {
    return false;
}

bool StartSimulator(const std::string&, const std::vector<std::string>&, SimulatorRun&, std::string& error) {
    error = "the translator simulator runs on Linux only (under Wine, map a COM port to its pseudo-terminal)";
    return false;
}

void StopSimulator(SimulatorRun&) {}

}  // namespace lumhost
