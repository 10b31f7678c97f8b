/*
 * Runs the baseline client once as a child process with its standard output on a pipe, gathers
 * what it prints within a time bound, reaps it (killing it if it lingers) and parses its lines.
 * Each "read wall cpu bytes waits" line becomes one BaselineRead, and other lines are ignored. The
 * run is ok only when the child exited with status 0 and printed exactly the asked number of
 * reads.
 */
#include "line_baseline.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "line_clock.h"

namespace vorev_line {
namespace {

// The collection bound is 30 s plus 30 s per read; 5 reads allow 180 s.
constexpr double kSecondsPerReadBound = 30.0;
constexpr double kStartBoundSeconds = 30.0;
constexpr double kExitBoundSeconds = 5.0;

// Lines without all four fields are dropped.
void ParseLine(const std::string& line, BaselineRun* run) {
    BaselineRead read{};
    if (std::sscanf(line.c_str(), "read %lf %lf %lu %lu", &read.wallSeconds, &read.cpuSeconds, &read.bytesIn,
                    &read.waits) == 4) {
        run->reads.push_back(read);
    }
}

// Collects the child's standard output until it closes or `giveUp` passes.
std::string Collect(int fd, double giveUp) {
    std::string output;
    for (;;) {
        const double left = giveUp - WallSeconds();
        if (left <= 0) break;
        pollfd watch{fd, POLLIN, 0};
        // The time left is truncated to milliseconds plus one, so poll never gets zero while time
        // remains. A poll error retries; a timeout or end of file ends collection.
        const int ready = poll(&watch, 1, static_cast<int>(left * 1000) + 1);
        if (ready < 0) continue;
        if (ready == 0) break;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    return output;
}

}  // namespace

BaselineRun RunBaseline(const std::string& python, const std::string& script, const std::string& device, long baud,
                        int reads) {
    BaselineRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        run.failure = "no pipe";
        return run;
    }
    const std::string baudText = std::to_string(baud);
    const std::string readsText = std::to_string(reads);
    const pid_t child = fork();
    if (child == 0) {
        // dup2 gives the child a standard output without close-on-exec, while both pipe ends
        // themselves close at exec.
        dup2(out[1], STDOUT_FILENO);
        execl(python.c_str(), python.c_str(), script.c_str(), "--device", device.c_str(), "--baud", baudText.c_str(),
              "--reads", readsText.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec failed; the non-zero status fails the run.
        _exit(127);
    }
    // The parent drops its write end so that read returns 0 once the child closes its output.
    close(out[1]);
    if (child < 0) {
        close(out[0]);
        run.failure = "cannot start " + python;
        return run;
    }
    const std::string output = Collect(out[0], WallSeconds() + kStartBoundSeconds + kSecondsPerReadBound * reads);
    close(out[0]);
    int status = 0;
    const double exitBound = WallSeconds() + kExitBoundSeconds;
    // Checks every 10 ms for up to 5 s, then kills the child with SIGKILL and reaps it.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (WallSeconds() >= exitBound) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        SleepSeconds(0.01);
    }
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        ParseLine(output.substr(start, end - start), &run);
        start = end + 1;
    }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && static_cast<int>(run.reads.size()) == reads;
    // The failure text carries the raw waitpid status.
    if (!run.ok) run.failure = python + " " + script + " exited with status " + std::to_string(status);
    return run;
}

}  // namespace vorev_line
