#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace lumhost {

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

long ProcessId() {
    return static_cast<long>(getpid());
}

std::string CurrentDirectory() {
    char path[PATH_MAX];
    if (getcwd(path, sizeof path) == nullptr) return ".";
    return path;
}

}  // namespace lumhost
