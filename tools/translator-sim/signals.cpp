/*
 * Turns SIGINT, SIGTERM and SIGHUP into a byte on a pipe whose read end callers poll, and records
 * the signal number for CaughtStopSignal. The pipe and handlers are set up on the first call to
 * InstallStopSignals only; later calls return the same read end.
 */
#include "signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace translator_sim {
namespace {

int stopPipe[2] = {-1, -1};
volatile std::sig_atomic_t caughtSignal = 0;

void OnStopSignal(int signal) {
    // errno is saved and restored because the write in the handler can change it under the code
    // the signal interrupted.
    const int savedErrno = errno;
    caughtSignal = signal;
    const char byte = 1;
    // The pipe is non-blocking: once it holds a byte, further signals add nothing.
    [[maybe_unused]] const ssize_t written = write(stopPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

bool InstallStopSignals(int& stopFd, std::string& error) {
    if (stopPipe[0] < 0) {
        if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            error = std::string("cannot create the signal pipe: ") + std::strerror(errno);
            return false;
        }
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
        std::signal(SIGPIPE, SIG_IGN);
    }
    stopFd = stopPipe[0];
    return true;
}

int CaughtStopSignal() { return caughtSignal; }

}  // namespace translator_sim
