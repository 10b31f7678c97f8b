/*
 * Opens, reads, paces writes to and closes the simulator's end of the serial line. OpenLine either
 * creates a pseudo-terminal master, keeping its slave open and raw, or opens the named device and
 * makes it raw at a line speed. It can then link a path to the device, and on any failure it
 * closes whatever it opened. Every descriptor is non-blocking: ReadWaiting drains only what is
 * already waiting. WritePaced lets bytes out in the timed handovers that PlanDelivery returns, and
 * polls the line and an optional stop descriptor whenever it must wait.
 */
#include "line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "clock.h"

namespace translator_sim {
namespace {

// Maps each supported rate to its termios constant. SpeedForBaud accepts only an exact match, so
// 14400 finds no speed.
struct BaudSpeed {
    long baud;
    speed_t speed;
};

constexpr BaudSpeed baudSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

constexpr long defaultDeviceBaud = 9600;

// Reads errno, so it has to be called right after the failing call, before anything else can
// change errno.
std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// Raw 8-bit, no flow control, reads that never wait; the simulator polls.
bool MakeRaw(int fd, long baud, std::string& error) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        error = Failure("not a terminal device");
        return false;
    }
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    // CLOCAL and CREAD ignore the modem lines and enable the receiver. Clearing CRTSCTS, CSTOPB
    // and PARENB gives no hardware flow control, one stop bit and no parity. Clearing HUPCL keeps
    // a close from dropping the modem lines.
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | HUPCL | CSTOPB | PARENB);
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With VMIN and VTIME both 0, a read returns at once with whatever is there, possibly nothing.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    // A baud of 0 leaves the speed as it is; the pseudo-terminal slave is opened this way.
    if (baud > 0) {
        speed_t speed{};
        if (!SpeedForBaud(baud, speed)) {
            error = "no line speed for " + std::to_string(baud) + " baud";
            return false;
        }
        cfsetispeed(&settings, speed);
        cfsetospeed(&settings, speed);
    }
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        error = Failure("cannot set raw mode");
        return false;
    }
    return true;
}

bool OpenPseudoTerminal(Line& line, std::string& error) {
    // O_NOCTTY keeps the new terminal from becoming the simulator's controlling terminal.
    line.fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line.fd < 0) {
        error = Failure("posix_openpt");
        return false;
    }
    char name[PATH_MAX];
    // If any step fails, line.fd is still set, and OpenLine's CloseLine releases it.
    if (grantpt(line.fd) != 0 || unlockpt(line.fd) != 0 || ptsname_r(line.fd, name, sizeof name) != 0) {
        error = Failure("cannot prepare the pseudo-terminal");
        return false;
    }
    line.devicePath = name;
    line.slaveFd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (line.slaveFd < 0) {
        error = Failure("cannot open " + line.devicePath);
        return false;
    }
    // The driver sets its own mode when it opens the device; raw mode here keeps
    // the line discipline from echoing or translating bytes before it does.
    if (!MakeRaw(line.slaveFd, 0, error)) return false;
    // The master must be non-blocking so that ReadWaiting sees EAGAIN when nothing is waiting
    // instead of blocking.
    const int flags = fcntl(line.fd, F_GETFL);
    if (flags < 0 || fcntl(line.fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = Failure("cannot make the pseudo-terminal non-blocking");
        return false;
    }
    return true;
}

bool OpenDevice(Line& line, const LineOptions& options, std::string& error) {
    line.devicePath = options.devicePath;
    line.fd = open(options.devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line.fd < 0) {
        error = Failure("cannot open " + options.devicePath);
        return false;
    }
    // An unset baud opens a real device at defaultDeviceBaud, 9600.
    return MakeRaw(line.fd, options.baud > 0 ? options.baud : defaultDeviceBaud, error);
}

// Only a link that exists as a link is replaced; any other file stays.
bool MakeLink(Line& line, const std::string& linkPath, std::string& error) {
    struct stat status {};
    // lstat rather than stat, so that a link whose target is gone is still recognised as a link
    // and replaced. If unlink fails, symlink then fails and reports the error.
    if (lstat(linkPath.c_str(), &status) == 0) {
        if (!S_ISLNK(status.st_mode)) {
            error = linkPath + " exists and is not a symbolic link";
            return false;
        }
        unlink(linkPath.c_str());
    }
    if (symlink(line.devicePath.c_str(), linkPath.c_str()) != 0) {
        error = Failure("cannot make link " + linkPath);
        return false;
    }
    line.linkPath = linkPath;
    return true;
}

void RemoveOwnLink(const Line& line) {
    if (line.linkPath.empty()) return;
    char target[PATH_MAX];
    // readlink does not terminate the string, so one byte is kept free for the terminator. The
    // link is removed only if it still names this line's device, which leaves a link pointing
    // elsewhere alone.
    const ssize_t length = readlink(line.linkPath.c_str(), target, sizeof target - 1);
    if (length < 0) return;
    target[length] = '\0';
    if (line.devicePath == target) unlink(line.linkPath.c_str());
}

// Waits for the line to take more bytes; false when it does not within stallMs,
// when stopped, or when it is gone (gone set).
bool WaitWritable(Line& line, long stallMs, int stopFd, bool& stopped, bool& gone) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(stallMs);
    for (;;) {
        pollfd fds[2] = {{line.fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
        // Without a stop descriptor only the line is polled. An interrupted poll just goes round
        // the loop again until the deadline.
        const int ready = poll(fds, stopFd >= 0 ? 2 : 1, MillisUntil(deadline, 1000));
        // A poll error other than EINTR returns false with neither flag set, which WritePaced
        // reports as stalled.
        if (ready < 0 && errno != EINTR) return false;
        if (stopFd >= 0 && (fds[1].revents & POLLIN) != 0) {
            stopped = true;
            return false;
        }
        if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0) {
            gone = true;
            return false;
        }
        if ((fds[0].revents & POLLOUT) != 0) return true;
        if (Clock::now() >= deadline) return false;
    }
}

}  // namespace

// A linear search over the table; baudSpeeds is small.
bool SpeedForBaud(long baud, speed_t& speed) {
    for (const BaudSpeed& entry : baudSpeeds) {
        if (entry.baud == baud) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

bool OpenLine(Line& line, const LineOptions& options, std::string& error) {
    // Starts from an empty Line; any descriptors it held before are forgotten, not closed, so the
    // caller closes an open line before reusing it.
    line = Line{};
    const bool opened = options.devicePath.empty() ? OpenPseudoTerminal(line, error) : OpenDevice(line, options, error);
    // The link is made only after opening, because it points at devicePath, which the open sets.
    if (opened && (options.linkPath.empty() || MakeLink(line, options.linkPath, error))) return true;
    CloseLine(line);
    return false;
}

void CloseLine(Line& line) {
    // The link is checked while devicePath is still set, and descriptors are reset to -1, so a
    // second CloseLine does nothing more.
    RemoveOwnLink(line);
    if (line.slaveFd >= 0) close(line.slaveFd);
    if (line.fd >= 0) close(line.fd);
    line.slaveFd = -1;
    line.fd = -1;
    line.linkPath.clear();
}

ReadResult ReadWaiting(Line& line, std::string& out) {
    ReadResult result = ReadResult::nothing;
    char buffer[512];
    for (;;) {
        // Reads repeatedly until the line has nothing left, since one read returns at most 512
        // bytes.
        const ssize_t count = read(line.fd, buffer, sizeof buffer);
        if (count > 0) {
            out.append(buffer, static_cast<std::size_t>(count));
            result = ReadResult::data;
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno == EAGAIN) return result;
        // End of file or EIO: the device went away.
        return result == ReadResult::data ? result : ReadResult::gone;
    }
}

WriteResult WritePaced(Line& line, std::string_view bytes, const Pacing& pacing, long stallMs, int stopFd,
                       std::size_t& written) {
    written = 0;
    // Ten bit times a byte at the baud rate; the gap comes on top.
    const auto byteTime = std::chrono::nanoseconds(pacing.baud > 0 ? 10000000000L / pacing.baud : 0);
    const auto interval = std::chrono::nanoseconds(pacing.gapMs * 1000000L) + byteTime;
    // In the plan, each handover has a time from start (at) and the count of bytes that may be out
    // by then (end).
    const std::vector<Handover> plan = PlanDelivery(bytes.size(), interval, byteTime, pacing.delivery);
    std::size_t handed = 0;  // handovers whose time has come
    const auto start = Clock::now();
    while (written < bytes.size()) {
        const auto elapsed = Clock::now() - start;
        while (handed < plan.size() && plan[handed].at <= elapsed) ++handed;
        const std::size_t due = handed > 0 ? plan[handed - 1].end : 0;
        // When everything due is already out, waits until the next handover's time, and stops if
        // the stop descriptor signals first.
        if (due <= written) {
            if (!WaitUntil(start + plan[handed].at, stopFd)) return WriteResult::stopped;
            continue;
        }
        // Writes no further than what is due. A partial write simply goes round the loop with the
        // rest.
        const ssize_t count = write(line.fd, bytes.data() + written, due - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        // EAGAIN, or a write of 0 bytes, falls through to wait until the line takes more, bounded
        // by stallMs.
        if (count < 0 && errno != EAGAIN) return WriteResult::gone;
        bool stopped = false;
        bool gone = false;
        if (!WaitWritable(line, stallMs, stopFd, stopped, gone)) {
            return stopped ? WriteResult::stopped : gone ? WriteResult::gone : WriteResult::stalled;
        }
    }
    return WriteResult::written;
}

}  // namespace translator_sim
