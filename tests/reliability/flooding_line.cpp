#include "flooding_line.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace vorev_reliability {

FloodingLine::FloodingLine(const std::string& link, std::uint32_t limitMs) : link_(link), limitMs_(limitMs) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0) return;
    char name[PATH_MAX];
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) return;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slave_ < 0) return;
    // Raw before the flood starts: no echo back into the flood, no line
    // editing holding bytes back until the station configures the line.
    termios raw{};
    if (tcgetattr(slave_, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
    }
    unlink(link_.c_str());
    if (symlink(name, link_.c_str()) != 0) {
        close(slave_);
        slave_ = -1;
    }
}

FloodingLine::~FloodingLine() {
    Stop();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    unlink(link_.c_str());
}

void FloodingLine::Start() { thread_ = std::thread(&FloodingLine::Run, this, limitMs_); }

void FloodingLine::Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

void FloodingLine::Run(std::uint32_t limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    char flood[4096];
    std::memset(flood, '~', sizeof flood);
    char discard[512];
    while (!stop_.load() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t written = write(master_, flood, sizeof flood);
        if (written > 0) sent_.fetch_add(static_cast<std::uint64_t>(written));
        while (read(master_, discard, sizeof discard) > 0) {
        }
        // About 400 kB a second: far more than a discard read of 512 bytes
        // in 50 ms takes, and still little work for the machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace vorev_reliability
