/*
 * Runs the baseline client as a child process joined by two pipes. Start forks and execs the
 * interpreter on the script, then waits for a line beginning "ready". Each Read writes one newline
 * and parses one "read" line of four numbers. NextLine is the only reader of the child's output
 * and keeps any bytes past the first line in pending_ for the next call. Stop closes the child's
 * input, waits up to the exit bound, then kills it; it runs after a failed Start and from the
 * destructor, and resets every handle to -1 so a second call does nothing.
 */
#include "baseline_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "measure.h"

namespace vorev_line {
namespace {

constexpr double kLogonBoundSeconds = 30.0;
constexpr double kReadBoundSeconds = 60.0;
constexpr double kExitBoundSeconds = 5.0;

}  // namespace

bool BaselineClient::Start(const std::string& python, const std::string& script, const std::string& device, long baud) {
    int in[2];
    int out[2];
    // Both pipes are close-on-exec, so after exec the child keeps only the copies that dup2 puts
    // on its standard input and output, which do not carry the flag.
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    const std::string baudText = std::to_string(baud);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execl(python.c_str(), python.c_str(), script.c_str(), "--device", device.c_str(), "--baud", baudText.c_str(),
              "--on-request", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toClient_ = in[1];
    fromClient_ = out[0];
    std::string line;
    // A failed fork leaves pid_ negative; the check comes after the parent-side setup so that Stop
    // still closes the two pipe ends the parent kept.
    if (pid_ < 0 || !NextLine(kLogonBoundSeconds, &line) || line.compare(0, 5, "ready") != 0) {
        failure_ = python + " " + script + " did not log on (is python3-serial installed?)";
        Stop();
        return false;
    }
    return true;
}

ReadSample BaselineClient::Read() {
    ReadSample sample;
    std::string line;
    if (toClient_ < 0 || write(toClient_, "\n", 1) != 1 || !NextLine(kReadBoundSeconds, &line)) {
        failure_ = "the baseline client did not answer a read";
        return sample;
    }
    // All four fields must convert: "read 0.52 0.013 1234 87" gives 0.52 s wall, 0.013 s CPU, 1234
    // bytes in and 87 waits. A shorter or different line leaves ok false and is kept in failure_.
    sample.ok = std::sscanf(line.c_str(), "read %lf %lf %lu %lf", &sample.wallSeconds, &sample.cpuSeconds,
                            &sample.bytesIn, &sample.waits) == 4;
    if (!sample.ok) failure_ = "the baseline client said: " + line;
    return sample;
}

bool BaselineClient::NextLine(double seconds, std::string* line) {
    const double giveUp = WallSeconds() + seconds;
    for (;;) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            *line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        const double left = giveUp - WallSeconds();
        if (left <= 0) return false;
        pollfd watch{fromClient_, POLLIN, 0};
        // The remaining time is cut to whole milliseconds and one is added, so the poll never asks
        // for zero while time is left; an interrupted poll returns negative and the loop rechecks
        // the deadline.
        const int ready = poll(&watch, 1, static_cast<int>(left * 1000) + 1);
        if (ready < 0) continue;
        if (ready == 0) return false;
        char buffer[1024];
        const ssize_t got = read(fromClient_, buffer, sizeof buffer);
        if (got <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

void BaselineClient::Stop() {
    if (toClient_ >= 0) close(toClient_);  // the client ends at the end of its input
    toClient_ = -1;
    if (pid_ > 0) {
        int status = 0;
        const double giveUp = WallSeconds() + kExitBoundSeconds;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (WallSeconds() >= giveUp) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            SleepSeconds(0.01);
        }
    }
    pid_ = -1;
    if (fromClient_ >= 0) close(fromClient_);
    fromClient_ = -1;
}

BaselineClient::~BaselineClient() { Stop(); }

}  // namespace vorev_line
