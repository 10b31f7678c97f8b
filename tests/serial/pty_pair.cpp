/*
 * Provides a pseudo-terminal pair and helpers for the serial back end's tests. The constructor
 * opens and unlocks a master and records the slave's path; the driver then opens that path as its
 * device, while the test writes and reads the master. WriteMaster and ReadMaster bound their loops
 * by steady-clock deadlines from SteadyMs, so a stuck line fails the test instead of hanging it.
 */
#include "serial/pty_pair.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "serial/port.h"

namespace vorev_test {

// On any failure master stays -1, so ok() reports false; a master that could not be granted,
// unlocked or named is closed first.
PtyPair::PtyPair() {
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    char name[128] = {};
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return;
    }
    master = fd;
    slavePath = name;
}

PtyPair::~PtyPair() {
    if (observer >= 0) ::close(observer);
    CloseMaster();
}

bool PtyPair::OpenObserver() {
    observer = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return observer >= 0;
}

// Resetting to -1 lets a test hang up early and the destructor call this again without a second
// close.
void PtyPair::CloseMaster() {
    if (master >= 0) ::close(master);
    master = -1;
}

// EINTR and EAGAIN are retried, but the 5000 ms deadline is checked after every attempt, so a full
// line returns false rather than spinning forever.
bool WriteMaster(const PtyPair& pty, const std::string& bytes) {
    std::size_t done = 0;
    const std::int64_t giveUp = SteadyMs() + 5000;
    while (done < bytes.size()) {
        const ssize_t n = ::write(pty.master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        }
        if (SteadyMs() > giveUp) return false;
    }
    return true;
}

// Returns whatever came before a timeout, EOF or error, possibly short; a count of 5000 is read as
// 4096 then 904.
std::string ReadMaster(const PtyPair& pty, std::size_t count, int timeoutMs) {
    std::string got;
    const std::int64_t deadline = SteadyMs() + timeoutMs;
    while (got.size() < count) {
        const std::int64_t left = deadline - SteadyMs();
        if (left <= 0) break;
        pollfd watch{pty.master, POLLIN, 0};
        const int ready = poll(&watch, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (watch.revents & POLLIN) == 0) break;
        char chunk[4096];
        const std::size_t want = count - got.size() < sizeof chunk ? count - got.size() : sizeof chunk;
        const ssize_t n = ::read(pty.master, chunk, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

// The entries counted include "." and ".." and the descriptor opendir itself holds, so only
// differences between two counts are meaningful.
int OpenDescriptorCount() {
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) return -1;
    int count = 0;
    while (readdir(folder) != nullptr) ++count;
    closedir(folder);
    return count;
}

std::string ReadEachByte(vorev::PortHandle handle, std::size_t count) {
    std::string got;
    for (std::size_t i = 0; i < count; ++i) {
        char byte = 0;
        if (vorev::ComRead(handle, &byte, 1, nullptr) != vorev::kComOk) break;
        got += byte;
    }
    return got;
}

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace vorev_test
