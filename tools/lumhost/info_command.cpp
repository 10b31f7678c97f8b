/*
 * Loads the driver and prints its info text, returning the load's failure status, kExitOutput on a
 * failed write, or kExitDone.
 */
#include "commands.h"
#include "exit_codes.h"
#include "output.h"
#include "session.h"

namespace lumhost {

int RunInfo(const Options& options) {
    HostSession session;
    const int loaded = LoadSessionDriver(options, session);
    if (loaded != kExitDone) return loaded;
    return WriteOut(InfoText(session.driver.info)) ? kExitDone : kExitOutput;
}

}  // namespace lumhost
