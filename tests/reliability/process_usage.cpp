/*
 * VisitDescriptors lists /proc/self/fd, calls visit for each descriptor and returns how many it
 * saw; the count and the "fd -> target" list both use it. ResidentKib reads the resident page
 * count from /proc/self/statm.
 */
#include "process_usage.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vorev_reliability {
namespace {

template <typename Visit>
int VisitDescriptors(Visit visit) {
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr) return -1;
    const int own = dirfd(directory);
    int count = 0;
    while (const dirent* entry = readdir(directory)) {
        // Skips the "." and ".." entries.
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        // The open directory stream has its own descriptor, which would otherwise count itself.
        if (fd == own) continue;
        ++count;
        visit(fd);
    }
    closedir(directory);
    return count;
}

}  // namespace

int OpenDescriptorCount() {
    return VisitDescriptors([](int) {});
}

std::string OpenDescriptorList() {
    std::string text;
    VisitDescriptors([&text](int fd) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        char target[256] = {};
        // readlink adds no terminator, so only `length` bytes are used; a target longer than 255
        // bytes is cut short.
        const ssize_t length = readlink(path, target, sizeof target - 1);
        text += std::to_string(fd) + " -> " +
                (length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?") + "\n";
    });
    return text;
}

long ResidentKib() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr) return -1;
    long size = 0;
    long resident = 0;
    const int fields = std::fscanf(file, "%ld %ld", &size, &resident);
    std::fclose(file);
    if (fields != 2) return -1;
    // Pages to KiB: with 4096-byte pages, 300 resident pages give 1200 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace vorev_reliability
