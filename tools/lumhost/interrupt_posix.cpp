#include <signal.h>

#include "platform.h"

namespace lumhost {
namespace {

volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int signalNumber) {
    if (g_interrupted != 0) {
        // A second Ctrl-C: the user does not want to wait for the station's end.
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        return;
    }
    g_interrupted = 1;
}

}  // namespace

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read of standard input returns
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

bool Interrupted() {
    return g_interrupted != 0;
}

}  // namespace lumhost
