// lumhost's operating-system back end on Linux (see platform.h).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "device_name.h"
#include "platform.h"

namespace lumhost {

// ---- library loading

std::string ExecutableDirectory() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "./";
    self[length] = '\0';
    const std::string path(self);
    return path.substr(0, path.rfind('/') + 1);
}

// The library beside the executable when there is one (the build tree, a
// copied bundle); else the installed one by its soname, which the loader
// looks up as it does for any program (LD_LIBRARY_PATH, its cache, the
// system directories).
std::string DefaultLibraryPath() {
    std::string beside = ExecutableDirectory() + "libvorev.so";
    if (access(beside.c_str(), F_OK) == 0) return beside;
    return LUMHOST_DRIVER_SONAME;
}

void* LoadLibraryEntry(const std::string& path, const char* name, std::string& error) {
    // dlopen looks a name without a slash up in the loader's search path:
    // that is what the installed library's soname wants. Any other bare name
    // is a file in the current directory, as the user named it.
    const bool bare = path.find('/') == std::string::npos && path != LUMHOST_DRIVER_SONAME;
    const std::string file = bare ? "./" + path : path;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "dlopen failed";
        return nullptr;
    }
    void* entry = dlsym(handle, name);
    if (entry == nullptr) {
        error = path + " does not export " + name;
        dlclose(handle);
        return nullptr;
    }
    // The library stays loaded for the rest of the process: `handle` is
    // deliberately never closed.
    // cppcheck-suppress resourceLeak
    return entry;
}

// ---- standard streams and the terminal

void ReserveStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open takes the lowest free descriptor: this one. It stands in for
        // the stream for the rest of the process and is never closed.
        // cppcheck-suppress resourceLeak
        const int opened = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (opened != fd && opened >= 0) close(opened);
    }
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void PrepareConsoleOutput() {}

// ---- interruption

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

bool Interrupted() { return g_interrupted != 0; }

// ---- time and threads

struct Ticker {
    void (*tick)(void*) = nullptr;
    void* argument = nullptr;
    std::chrono::milliseconds interval{0};
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool finished = false;
    std::thread thread;
};

namespace {

std::mutex g_console;

void RunTicker(Ticker* ticker) {
    std::unique_lock<std::mutex> lock(ticker->mutex);
    while (!ticker->wake.wait_for(lock, ticker->interval, [ticker] { return ticker->stop; })) {
        lock.unlock();
        ticker->tick(ticker->argument);
        lock.lock();
    }
    ticker->finished = true;
    ticker->wake.notify_all();
}

// A tick blocked on a stalled terminal must not hold up the end of the
// command: after this long the thread is left to itself.
constexpr std::chrono::seconds kStopBound{10};

}  // namespace

void SleepMilliseconds(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void LockConsole() { g_console.lock(); }

void UnlockConsole() { g_console.unlock(); }

Ticker* StartTicker(void (*tick)(void*), void* argument, unsigned intervalMs) {
    auto* ticker = new Ticker;
    ticker->tick = tick;
    ticker->argument = argument;
    ticker->interval = std::chrono::milliseconds(intervalMs);
    try {
        ticker->thread = std::thread(&RunTicker, ticker);
    } catch (const std::system_error&) {
        delete ticker;  // no thread, no progress line: the command runs all the same
        return nullptr;
    }
    return ticker;
}

void StopTicker(Ticker* ticker) {
    if (ticker == nullptr) return;
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(ticker->mutex);
        ticker->stop = true;
        ticker->wake.notify_all();
        finished = ticker->wake.wait_for(lock, kStopBound, [ticker] { return ticker->finished; });
    }
    if (!finished) {
        ticker->thread.detach();  // the ticker stays allocated for the thread
        return;
    }
    ticker->thread.join();
    delete ticker;
}

// ---- files and processes

std::string CanonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return std::string();
    return resolved;
}

bool MakeSymbolicLink(const std::string& target, const std::string& link) {
    // A link of ours left by an earlier run of the same process id is
    // replaced; any other file is left alone.
    struct stat status {};
    if (lstat(link.c_str(), &status) == 0) {
        if (!S_ISLNK(status.st_mode)) return false;
        unlink(link.c_str());
    }
    return symlink(target.c_str(), link.c_str()) == 0;
}

void RemoveSymbolicLink(const std::string& link) {
    struct stat status {};
    if (lstat(link.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) unlink(link.c_str());
}

long ProcessId() { return static_cast<long>(getpid()); }

std::string CurrentDirectory() {
    char path[PATH_MAX];
    if (getcwd(path, sizeof path) == nullptr) return ".";
    return path;
}

// ---- devices

namespace {

constexpr std::size_t kHoldersShown = 4;
constexpr std::size_t kCommandNameLimit = 64;

std::string FileKind(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device that is no terminal";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return std::string();
}

std::string UserName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return std::to_string(uid);
    return found->pw_name;
}

std::string GroupName(gid_t gid) {
    group entry{};
    group* found = nullptr;
    char buffer[4096];
    if (getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return std::string();
    return found->gr_name;
}

bool AllDigits(const char* text) {
    if (*text == '\0') return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
    }
    return true;
}

std::string CommandName(const std::string& pid) {
    std::ifstream file("/proc/" + pid + "/comm");
    std::string name;
    std::getline(file, name);
    return name.substr(0, kCommandNameLimit);
}

bool ProcessHasOpen(const std::string& pid, const std::string& target) {
    const std::string folder = "/proc/" + pid + "/fd/";
    DIR* descriptors = opendir(folder.c_str());
    if (descriptors == nullptr) return false;  // ended, or another user's without root
    bool found = false;
    while (!found) {
        // readdir on a stream of this function's own is safe; readdir_r is deprecated.
        // cppcheck-suppress readdirCalled
        const dirent* entry = readdir(descriptors);
        if (entry == nullptr) break;
        if (!AllDigits(entry->d_name)) continue;
        char link[PATH_MAX];
        const ssize_t length = readlink((folder + entry->d_name).c_str(), link, sizeof link);
        found = length > 0 && static_cast<std::size_t>(length) == target.size() &&
                std::memcmp(link, target.data(), target.size()) == 0;
    }
    closedir(descriptors);
    return found;
}

std::string ProcessName(const std::string& pid) { return "pid " + pid + " (" + CommandName(pid) + ")"; }

// The processes holding a flock on the file (device and inode as stat gives
// them), as /proc/locks lists them: "1: FLOCK  ADVISORY  WRITE 4242 00:1b:6 0 EOF".
std::vector<std::string> LockHolders(const struct stat& file) {
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major(file.st_dev), minor(file.st_dev),
                  static_cast<unsigned long>(file.st_ino));
    std::vector<std::string> pids;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (pids.size() < kHoldersShown && std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        fields >> number >> kind >> mode >> access >> pid >> where;  // a waiter's line has "->" second
        if (kind == "FLOCK" && where == wanted && AllDigits(pid.c_str())) pids.push_back(pid);
    }
    return pids;
}

// Every other process with `path` open, as far as /proc shows them: without
// root only the user's own.
std::vector<std::string> ProcessesWithOpen(const std::string& path) {
    std::vector<std::string> pids;
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return pids;
    const std::string self = std::to_string(getpid());
    while (pids.size() < kHoldersShown) {
        // cppcheck-suppress readdirCalled
        const dirent* entry = readdir(processes);
        if (entry == nullptr) break;
        if (AllDigits(entry->d_name) && self != entry->d_name && ProcessHasOpen(entry->d_name, path)) {
            pids.emplace_back(entry->d_name);
        }
    }
    closedir(processes);
    return pids;
}

// Who keeps the device: the lock's holders first, then the other processes
// that have it open.
void FindHolders(DeviceCheck& check, const struct stat& file) {
    const std::vector<std::string> lockers = LockHolders(file);
    for (const std::string& pid : lockers) check.holders.push_back(ProcessName(pid));
    for (const std::string& pid : ProcessesWithOpen(check.path)) {
        bool locker = false;
        for (const std::string& other : lockers) locker = locker || other == pid;
        if (!locker) check.users.push_back(ProcessName(pid));
    }
}

int OpenForCheck(const std::string& path) {
    for (;;) {
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

void Refused(DeviceCheck& check, CheckStep step, int error) {
    check.fault = PosixFault(step, error);
    check.detail = std::strerror(error);
}

}  // namespace

DeviceCheck CheckDevice(const std::string& name) {
    DeviceCheck check;
    const std::string path = DriverDevicePath(name);
    const std::string canonical = CanonicalPath(path);
    check.path = canonical.empty() ? path : canonical;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        Refused(check, CheckStep::kOpen, errno);
        return check;
    }
    if (!S_ISCHR(status.st_mode)) {
        check.fault = DeviceFault::kNotSerial;
        check.kind = FileKind(status.st_mode);
        return check;
    }
    const int fd = OpenForCheck(path);
    if (fd < 0) {
        Refused(check, CheckStep::kOpen, errno);
    } else {
        termios settings{};
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            Refused(check, CheckStep::kLock, errno);
        } else if (tcgetattr(fd, &settings) != 0) {
            Refused(check, CheckStep::kTerminal, errno);
        }
        close(fd);  // the lock goes with it
    }
    if (check.fault == DeviceFault::kPermission) {
        // Joining the group helps only where the group may read and write.
        if ((status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
            check.group = GroupName(status.st_gid);
        } else {
            check.owner = UserName(status.st_uid);
        }
    }
    if (check.fault == DeviceFault::kNotSerial) check.kind = FileKind(status.st_mode);
    if (check.fault == DeviceFault::kBusy) FindHolders(check, status);
    return check;
}

// ---- translator simulator

namespace {

constexpr int kStartBoundMs = 10000;
constexpr int kStopBoundMs = 3000;
constexpr std::size_t kAnnounceLimit = 4096;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

enum class Announcement { kNamed, kEnded, kSilent, kOther };

// Reads the simulator's first line, which names its device: "device: PATH".
// kEnded: its standard output closed first (it ended, or failed to start);
// kSilent: no whole line within the bound; kOther: some other line, in `text`.
Announcement ReadAnnouncedDevice(int fd, std::string& device, std::string& text) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kStartBoundMs);
    bool ended = false;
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
        if (got <= 0) {
            ended = true;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string prefix = "device: ";
    const std::size_t end = text.find('\n');
    if (end == std::string::npos) return ended ? Announcement::kEnded : Announcement::kSilent;
    text.resize(end);
    if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size()) return Announcement::kOther;
    device = text.substr(prefix.size());
    return Announcement::kNamed;
}

// The errno of a failed execv, which the child writes to a pipe that closes
// on a successful one; 0 when the program started.
int ExecError(int fd) {
    int error = 0;
    for (;;) {
        const ssize_t got = read(fd, &error, sizeof error);
        if (got < 0 && errno == EINTR) continue;
        return got == static_cast<ssize_t>(sizeof error) ? error : 0;
    }
}

// How a process that ended ended, once it has (bounded by kStopBoundMs).
std::string EndedHow(pid_t pid) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kStopBoundMs);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done != pid) return "it closed its standard output";
    if (WIFEXITED(status)) return "it ended with exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "it was ended by signal " + std::to_string(WTERMSIG(status));
    return "it ended";
}

// Printable, and at most 80 characters: the line is the simulator's.
std::string Shown(const std::string& text) {
    std::string shown;
    for (char c : text.substr(0, 80)) shown += (c < 0x20 || c > 0x7E) ? '?' : c;
    return text.size() > 80 ? shown + "..." : shown;
}

bool MakePipe(int (&ends)[2]) { return pipe2(ends, O_CLOEXEC) == 0; }

void ClosePipe(int (&ends)[2]) {
    close(ends[0]);
    close(ends[1]);
}

}  // namespace

bool SimulatorAvailable() { return true; }

bool StartSimulator(const std::string& executable, const std::vector<std::string>& arguments, SimulatorRun& run,
                    std::string& error) {
    struct stat file {};
    if (stat(executable.c_str(), &file) != 0) {
        error = "there is no " + executable + " (build the target translator-sim)";
        return false;
    }
    if (!S_ISREG(file.st_mode) || access(executable.c_str(), X_OK) != 0) {
        error = executable + " is not a program this user may run";
        return false;
    }
    int in[2];
    int out[2];
    int failed[2];
    if (!MakePipe(in)) {
        error = std::string("cannot make a pipe for it: ") + std::strerror(errno);
        return false;
    }
    if (!MakePipe(out)) {
        error = std::string("cannot make a pipe for it: ") + std::strerror(errno);
        ClosePipe(in);
        return false;
    }
    if (!MakePipe(failed)) {
        error = std::string("cannot make a pipe for it: ") + std::strerror(errno);
        ClosePipe(in);
        ClosePipe(out);
        return false;
    }
    std::vector<std::string> argv{executable};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back("--exit-on-stdin-eof");
    std::vector<char*> raw;
    raw.reserve(argv.size() + 1);
    for (std::string& argument : argv) raw.push_back(argument.data());
    raw.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // The parent's handlers do not survive exec; ignored signals would.
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execv(raw[0], raw.data());
        const int execError = errno;
        (void)!write(failed[1], &execError, sizeof execError);
        _exit(127);
    }
    const int forkError = errno;
    close(in[0]);
    close(out[1]);
    close(failed[1]);
    run.stdinPipe = in[1];
    run.stdoutPipe = out[0];
    run.pid = pid;
    if (pid < 0) {
        close(failed[0]);
        error = std::string("cannot start a process for it: ") + std::strerror(forkError);
        StopSimulator(run);
        return false;
    }
    const int execError = ExecError(failed[0]);
    close(failed[0]);
    if (execError != 0) {
        error = "cannot run " + executable + ": " + std::strerror(execError);
        StopSimulator(run);
        return false;
    }
    std::string line;
    switch (ReadAnnouncedDevice(run.stdoutPipe, run.device, line)) {
        case Announcement::kNamed: return true;
        case Announcement::kEnded:
            error = EndedHow(pid) + " before naming its device (its own message, if any, is above)";
            break;
        case Announcement::kSilent:
            error = "it named no device within " + std::to_string(kStartBoundMs / 1000) + " s";
            break;
        case Announcement::kOther: error = "its first line was \"" + Shown(line) + "\", not \"device: PATH\""; break;
    }
    run.device.clear();
    StopSimulator(run);
    return false;
}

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
            if (done == pid || (done < 0 && errno != EINTR)) {
                ended = true;
            } else if (Clock::now() >= deadline) {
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
    if (run.stdoutPipe >= 0) close(run.stdoutPipe);
    run.stdoutPipe = -1;
}

}  // namespace lumhost
