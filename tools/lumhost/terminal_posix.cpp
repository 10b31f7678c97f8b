/*
 * POSIX console helpers: stderr is a terminal exactly when isatty says so, and the console needs
 * no preparation.
 */
#include <unistd.h>

#include "platform.h"

namespace lumhost {

bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

void PrepareConsoleOutput() {}

}  // namespace lumhost
