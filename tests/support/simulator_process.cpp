/*
 * Runs the simulator executable fixed at build time as a child whose stdin and stdout are pipes,
 * and reads the device path it prints on its first output line. The constructor forks and execs
 * the child, then polls the stdout pipe until a whole line arrives or the start bound passes. If
 * any of these steps fails, Device() stays empty. Stop closes the child's stdin (the child was
 * started with --exit-on-stdin-eof), sends SIGTERM and waits within a bound. The destructor calls
 * Stop, and any later call returns -1.
 */
#include "simulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#ifndef VOREV_TRANSLATOR_SIM
#error "VOREV_TRANSLATOR_SIM names the simulator executable"
#endif

namespace vorev_test {
namespace {

// Bounds in milliseconds: how long the constructor waits for the device line, and how long Stop
// waits after SIGTERM before it sends SIGKILL.
constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;

}  // namespace

std::string BuiltSimulatorPath() { return VOREV_TRANSLATOR_SIM; }

SimulatorProcess::SimulatorProcess(const std::vector<std::string>& arguments) {
    int in[2];
    int out[2];
    // Both pipes are close-on-exec so that their original descriptors vanish at execv. If either
    // pipe fails, pid_ stays -1, Started() is false and Stop returns -1.
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    std::vector<std::string> argv{BuiltSimulatorPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back("--exit-on-stdin-eof");
    std::vector<char*> raw;
    // raw points into the strings owned by argv, so argv must stay alive and unchanged until
    // execv. The trailing nullptr ends the list, as execv requires.
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    pid_ = fork();
    // In the child, the dup2 copies do not carry O_CLOEXEC, so only stdin and stdout survive
    // execv. Exit code 127 reports an execv that failed.
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execv(raw[0], raw.data());
        _exit(127);
    }
    // The parent closes the child's pipe ends. Without this, reads would never see end-of-file
    // when the child exits, and the child would never see end-of-file on stdin when Stop closes
    // stdinPipe_.
    close(in[0]);
    close(out[1]);
    stdinPipe_ = in[1];
    stdoutPipe_ = out[0];
    if (pid_ < 0) return;

    // The first line names the device: "device: /dev/pts/N".
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    // poll runs in 100 ms slices so the deadline is rechecked. A read of 0 bytes means the child
    // closed stdout (for example, exit 127 after a failed execv), and it ends the wait at once.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd pfd{stdoutPipe_, POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t got = read(stdoutPipe_, buffer, sizeof buffer);
        if (got <= 0) break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    // For "device: /dev/pts/3\n", at is 0 and end is 18, so device_ becomes "/dev/pts/3". Without
    // the prefix, at is npos, find from npos also gives npos, and device_ stays empty.
    const std::string prefix = "device: ";
    const std::size_t at = line.find(prefix);
    const std::size_t end = line.find('\n', at);
    if (at != std::string::npos && end != std::string::npos) {
        device_ = line.substr(at + prefix.size(), end - at - prefix.size());
    }
}

int SimulatorProcess::Stop() {
    // -1 when the child was never forked or Stop already ran.
    if (pid_ <= 0) return -1;
    if (stdinPipe_ >= 0) close(stdinPipe_);
    stdinPipe_ = -1;
    kill(pid_, SIGTERM);
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
    // waitpid with WNOHANG returns 0 while the child still runs. The child is checked every 10 ms
    // until it ends, until waitpid returns an error, or until the bound forces a SIGKILL and a
    // blocking wait.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // status is the raw waitpid word (or -1 if waitpid never filled it), so callers decode it with
    // the wait macros.
    pid_ = -1;
    if (stdoutPipe_ >= 0) close(stdoutPipe_);
    stdoutPipe_ = -1;
    return status;
}

SimulatorProcess::~SimulatorProcess() { Stop(); }

std::vector<std::string> SimulatorArguments(int kind, const std::string& link, const std::vector<std::string>& faults,
                                            int units) {
    std::vector<std::string> arguments{"--kind",  std::to_string(kind), "--link", link,
                                       "--units", std::to_string(units)};
    for (const std::string& fault : faults) {
        arguments.push_back("--fault");
        arguments.push_back(fault);
    }
    return arguments;
}

}  // namespace vorev_test
