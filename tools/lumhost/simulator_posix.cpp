/*
 * Starts the translator simulator as a child process on POSIX and stops it again, joined to the
 * host by two pipes: the host writes the child's standard input and reads its standard output.
 * StartSimulator forks and execs, then waits a bounded time for the child's first line, which
 * names its device. On any failure after the pipes exist it calls StopSimulator, so no pipe or
 * process is left behind. StopSimulator closes the input pipe first, since the child is always
 * started with --exit-on-stdin-eof. It then reaps the child, escalating to SIGTERM and then
 * SIGKILL after bounded waits, and closes the output pipe last. SimulatorAvailable reports true
 * here.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform.h"

namespace lumhost {
namespace {

// Bounds the wait for the announcement line; StartSimulator's error message shows it in whole
// seconds (10000 / 1000 = 10).
constexpr int kStartBoundMs = 10000;
// Each of the two stop phases (after end of file, then after SIGTERM) waits this long, so a child
// that ignores both is killed after about 6 s.
constexpr int kStopBoundMs = 3000;
// Reading stops once this many bytes have gathered without a newline; a whole buffer is appended
// at a time, so the text can exceed it by up to 255 bytes.
constexpr std::size_t kAnnounceLimit = 4096;

using Clock = std::chrono::steady_clock;

// Clamps at 0 so a passed deadline yields zero, which ReadAnnouncedDevice treats as the signal to
// give up instead of passing a negative (infinite) timeout to poll.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads the simulator's first line; it names the device: "device: PATH".
std::string ReadAnnouncedDevice(int fd) {
    std::string text;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kStartBoundMs);
    // Ends on a newline, the size limit, the deadline, a poll time-out or error, or end of file;
    // an EINTR from poll or read retries with the time left recomputed.
    while (text.find('\n') == std::string::npos && text.size() < kAnnounceLimit) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0) break;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 means the child closed its output, as happens when execv fails and the child
        // exits with 127.
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string prefix = "device: ";
    const std::size_t end = text.find('\n');
    // Text without a newline, or whose first line lacks the prefix, gives an empty string, which
    // StartSimulator treats as a failed start; for "device: X\nmore" the result is "X".
    if (end == std::string::npos || text.compare(0, prefix.size(), prefix) != 0) return std::string();
    return text.substr(prefix.size(), end - prefix.size());
}

}  // namespace

bool SimulatorAvailable() {
    return true;
}

bool StartSimulator(const std::string& executable, const std::vector<std::string>& arguments, SimulatorRun& run,
                    std::string& error) {
    // Checked before forking so a missing build gets a clear message instead of only a missing
    // announcement.
    if (access(executable.c_str(), X_OK) != 0) {
        error = "no translator simulator at " + executable + " (build the target translator-sim)";
        return false;
    }
    int in[2];
    int out[2];
    // Close-on-exec keeps these pipe ends out of the exec'd program; dup2 clears the flag on the
    // standard input and output it creates, so only those two survive.
    if (pipe2(in, O_CLOEXEC) != 0) {
        error = "cannot make a pipe for the simulator";
        return false;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        error = "cannot make a pipe for the simulator";
        return false;
    }
    // raw points into the strings of argv, so argv must stay alive until execv.
    std::vector<std::string> argv{executable};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // With this flag the child ends when its standard input reaches end of file, which is the
    // first step StopSimulator takes.
    argv.push_back("--exit-on-stdin-eof");
    std::vector<char*> raw;
    raw.reserve(argv.size() + 1);
    for (std::string& argument : argv) raw.push_back(argument.data());
    raw.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // A separate process group keeps signals sent to the host's group, such as a terminal's
        // interrupt, from reaching the simulator directly.
        setpgid(0, 0);
        // The parent's handlers do not survive exec; ignored signals would.
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execv(raw[0], raw.data());
        // _exit skips the parent's atexit handlers and stdio buffers copied by fork; the parent
        // then sees end of file and an empty device.
        _exit(127);
    }
    // The parent must close the child's ends, or it would never see end of file on stdout and the
    // child would never see it on stdin.
    close(in[0]);
    close(out[1]);
    run.stdinPipe = in[1];
    run.stdoutPipe = out[0];
    run.pid = pid;
    // On a failed fork the pipe ends are already stored in run, so StopSimulator closes them; a
    // negative pid skips the wait.
    if (pid < 0) {
        error = "cannot start the simulator";
        StopSimulator(run);
        return false;
    }
    // Blocks up to kStartBoundMs; an empty name covers a time-out, a bad first line and a child
    // that exited.
    run.device = ReadAnnouncedDevice(run.stdoutPipe);
    if (run.device.empty()) {
        error = "the simulator did not name its device within " + std::to_string(kStartBoundMs / 1000) + " s";
        StopSimulator(run);
        return false;
    }
    return true;
}

// Each field is reset to -1 after its resource is released, so a second call, or a call on a run
// that never started, does nothing more.
void StopSimulator(SimulatorRun& run) {
    if (run.stdinPipe >= 0) close(run.stdinPipe);
    run.stdinPipe = -1;
    if (run.pid > 0) {
        const pid_t pid = static_cast<pid_t>(run.pid);
        int status = 0;
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kStopBoundMs);
        bool ended = false;
        bool terminated = false;
        while (!ended) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            // An error other than EINTR, such as a child that is already reaped, ends the wait at
            // once.
            if (done == pid || (done < 0 && errno != EINTR)) {
                ended = true;
            } else if (Clock::now() >= deadline) {
                // The first expiry sends SIGTERM and restarts the clock; the second sends SIGKILL
                // and then waits without a bound.
                if (terminated) {
                    kill(pid, SIGKILL);
                    waitpid(pid, &status, 0);
                    ended = true;
                } else {
                    kill(pid, SIGTERM);
                    terminated = true;
                    deadline = Clock::now() + std::chrono::milliseconds(kStopBoundMs);
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        run.pid = -1;
    }
    // The output pipe is closed only after the child has ended or been killed.
    if (run.stdoutPipe >= 0) close(run.stdoutPipe);
    run.stdoutPipe = -1;
}

}  // namespace lumhost
