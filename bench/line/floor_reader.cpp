/*
 * Talks to the translator directly on a raw, non-blocking device. Open sets up the line and
 * carries out the logon exchange for the kind, and Read times one list exchange plus its pages.
 * Each exchange discards pending input, writes one telegram, then collects reply bytes into a
 * fixed buffer until a length or an end mark is reached. It fails after one quiet second or when
 * the buffer fills.
 */
#include "floor_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "measure.h"

namespace vorev_line {
namespace {

constexpr int kTimeoutMs = 1000;
constexpr std::size_t kAccessReply = 20;
struct LogonStep {
    const char* telegram;
    std::size_t reply;
};
// The XL logon: each telegram counts as answered once the given number of bytes is in, counted
// from the start of that reply only, because Receive restarts at length zero.
constexpr LogonStep kXlLogon[] = {{"logon\r", 23}, {"7\r", 41}, {"open link 00,01\r", 74}, {"k4w\r", 40}};
constexpr std::size_t kListReply = 430;
constexpr int kPages = 5;
constexpr std::size_t kTextSize = 4096;

struct Text {
    char bytes[kTextSize];
    std::size_t length;
};

bool EndsWith(const Text& text, const char* mark) {
    const std::size_t n = std::strlen(mark);
    return text.length >= n && std::memcmp(text.bytes + text.length - n, mark, n) == 0;
}

bool Send(int fd, const char* telegram) {
    tcflush(fd, TCIFLUSH);
    const std::size_t n = std::strlen(telegram);
    return write(fd, telegram, n) == static_cast<ssize_t>(n);
}

// Reads into `text` until `done` says so; one poll and one read of all that
// waits per round. False when the line stays quiet for the time-out.
template <typename Done>
bool Receive(int fd, Text& text, Done done) {
    text.length = 0;
    while (!done(text)) {
        // A full buffer ends the wait as a failure, rather than issuing a read of zero bytes that
        // would look like end of input.
        if (text.length == kTextSize) return false;
        pollfd watch{fd, POLLIN, 0};
        if (poll(&watch, 1, kTimeoutMs) <= 0) return false;
        const ssize_t got = read(fd, text.bytes + text.length, kTextSize - text.length);
        if (got < 0) continue;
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
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    // Any baud other than 9600, 19200 or 38400 falls through to 57600; a request for 115200, for
    // example, opens at 57600.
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

bool FloorReader::Open(const std::string& device, long baud, int kind) {
    fd_ = OpenRaw(device, baud);
    if (fd_ < 0) return false;
    Text text{};
    if (kind == 0) {
        return Send(fd_, "access\r") && Receive(fd_, text, [](const Text& t) { return t.length >= kAccessReply; });
    }
    for (const LogonStep& step : kXlLogon) {
        const std::size_t reply = step.reply;
        if (!Send(fd_, step.telegram) || !Receive(fd_, text, [reply](const Text& t) { return t.length >= reply; })) {
            return false;
        }
    }
    return true;
}

ReadSample FloorReader::Read() {
    ReadSample sample;
    if (fd_ < 0) return sample;
    Text text{};
    // A page ends on the "<enter>" prompt or on a carriage return followed by "*", tested against
    // the current page's bytes only.
    const auto pageEnd = [](const Text& t) { return EndsWith(t, "<enter>") || EndsWith(t, "\r*"); };
    const double wall = WallSeconds();
    const double cpu = ProcessCpuSeconds();
    const long waits = ProcessWaits();
    // The list reply counts as complete once 430 bytes have arrived. The five pages then follow,
    // one carriage return each, and the loop stops at the first failed page, whose bytes still
    // count.
    bool ok = Send(fd_, "list f02,s01\r") && Receive(fd_, text, [](const Text& t) { return t.length >= kListReply; });
    sample.bytesIn = text.length;
    for (int page = 0; ok && page < kPages; ++page) {
        ok = Send(fd_, "\r") && Receive(fd_, text, pageEnd);
        sample.bytesIn += text.length;
    }
    sample.cpuSeconds = ProcessCpuSeconds() - cpu;
    sample.wallSeconds = WallSeconds() - wall;
    sample.waits = static_cast<double>(ProcessWaits() - waits);
    sample.ok = ok;
    return sample;
}

FloorReader::~FloorReader() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace vorev_line
