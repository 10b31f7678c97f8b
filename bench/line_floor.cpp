/*
 * Times block reads made by hand on the raw serial device, with no driver in between. OpenRaw puts
 * the port in raw, non-blocking mode at the chosen speed. ReadAtFloor logs on once and then, for
 * each read, sends the listing telegram and five page requests, each through Send, which discards
 * pending input first, and Receive, which polls and reads until a reply-specific test passes.
 * Every reply reuses one Text buffer, and a single failure ends the run.
 */
#include "line_floor.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "line_clock.h"

namespace vorev_line {
namespace {

// A poll that waits this long with no byte ends the exchange as failed.
constexpr int kTimeoutMs = 1000;
// The access and listing replies are judged complete by their length alone, not by their content.
constexpr std::size_t kAccessReply = 20;
constexpr std::size_t kListReply = 430;
constexpr int kPages = 5;
constexpr std::size_t kTextSize = 4096;

// Holds one reply at a time: Receive resets length first, so bytes never carry over from one reply
// to the next.
struct Text {
    char bytes[kTextSize];
    std::size_t length;
};

bool EndsWith(const Text& text, const char* mark) {
    const std::size_t n = std::strlen(mark);
    return text.length >= n && std::memcmp(text.bytes + text.length - n, mark, n) == 0;
}

bool Send(int fd, const char* telegram) {
    // Dropping unread input first means the following Receive sees only this telegram's reply.
    tcflush(fd, TCIFLUSH);
    const std::size_t n = std::strlen(telegram);
    return write(fd, telegram, n) == static_cast<ssize_t>(n);
}

// Reads into `text` until `done` says so; one poll and one read of all that
// waits per round. False when the line stays quiet for the time-out.
template <typename Done>
bool Receive(int fd, Text& text, unsigned long* polls, Done done) {
    text.length = 0;
    while (!done(text)) {
        // A full buffer whose end test has not passed counts as a failure instead of reading
        // further.
        if (text.length == kTextSize) return false;
        pollfd watch{fd, POLLIN, 0};
        ++*polls;
        if (poll(&watch, 1, kTimeoutMs) <= 0) return false;
        const ssize_t got = read(fd, text.bytes + text.length, kTextSize - text.length);
        if (got < 0) continue;
        // Zero bytes after a poll that reported input means end of file on the device.
        if (got == 0) return false;
        text.length += static_cast<std::size_t>(got);
    }
    return true;
}

int OpenRaw(const std::string& device, long baud) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        close(fd);
        return -1;
    }
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    // With VMIN and VTIME at zero, read returns at once with whatever is waiting, which Receive
    // relies on after each poll.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    // Any baud other than 9600, 19200 or 38400 falls through to 57600.
    const speed_t speed = baud == 9600 ? B9600 : baud == 19200 ? B19200 : baud == 38400 ? B38400 : B57600;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::vector<FloorRead> ReadAtFloor(const std::string& device, long baud, int reads) {
    std::vector<FloorRead> results;
    const int fd = OpenRaw(device, baud);
    if (fd < 0) return results;
    Text text{};
    unsigned long polls = 0;
    // count(430) builds a test that is true once 430 bytes are in.
    const auto count = [](std::size_t wanted) { return [wanted](const Text& t) { return t.length >= wanted; }; };
    const auto pageEnd = [](const Text& t) { return EndsWith(t, "<enter>") || EndsWith(t, "\r*"); };
    bool ok = Send(fd, "access\r") && Receive(fd, text, &polls, count(kAccessReply));
    for (int i = 0; ok && i < reads; ++i) {
        FloorRead read{};
        // Counters restart for each read, so each FloorRead holds only that read's polls, time and
        // waits, and the logon is left out.
        polls = 0;
        const double wall = WallSeconds();
        const double cpu = ProcessCpuSeconds();
        const long waits = ProcessWaits();
        ok = Send(fd, "list f02,s01\r") && Receive(fd, text, &polls, count(kListReply));
        // The listing's bytes, then each page's added, since text.length restarts for every reply.
        read.bytesIn = text.length;
        for (int page = 0; ok && page < kPages; ++page) {
            ok = Send(fd, "\r") && Receive(fd, text, &polls, pageEnd);
            read.bytesIn += text.length;
        }
        read.cpuSeconds = ProcessCpuSeconds() - cpu;
        read.wallSeconds = WallSeconds() - wall;
        read.waits = static_cast<unsigned long>(ProcessWaits() - waits);
        read.polls = polls;
        if (ok) results.push_back(read);
    }
    close(fd);
    // All or nothing: a failed read also discards the reads that succeeded before it.
    if (!ok) results.clear();
    return results;
}

}  // namespace vorev_line
