#include "summary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vorev_reliability {

void WriteSummary(const std::string& part, const std::string& fields) {
    const std::string line = "RELIABILITY " + part + " " + fields + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    const char* path = std::getenv("VOREV_RELIABILITY_LOG");
    if (path == nullptr || *path == '\0') return;
    // One write of a short line with O_APPEND: lines of tests that run at
    // the same time do not interleave.
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const ssize_t written = write(fd, line.data(), line.size());
    (void)written;
    close(fd);
}

}  // namespace vorev_reliability
