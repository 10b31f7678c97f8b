#include <windows.h>

#include "platform.h"

namespace lumhost {

// Windows device names (COM7, \\.\COM12) are not files: nothing to follow.
std::string CanonicalPath(const std::string&) {
    return std::string();
}

bool MakeSymbolicLink(const std::string&, const std::string&) {
    return false;
}

void RemoveSymbolicLink(const std::string&) {}

long ProcessId() {
    return static_cast<long>(GetCurrentProcessId());
}

std::string CurrentDirectory() {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, path);
    if (length == 0 || length >= MAX_PATH) return ".";
    return std::string(path, length);
}

}  // namespace lumhost
