#include <dlfcn.h>
#include <unistd.h>

#include "platform.h"

namespace lumhost {

std::string ExecutableDirectory() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "./";
    self[length] = '\0';
    const std::string path(self);
    return path.substr(0, path.rfind('/') + 1);
}

std::string DefaultLibraryPath() {
    return ExecutableDirectory() + "libvorev.so";
}

void* LoadLibraryEntry(const std::string& path, const char* name, std::string& error) {
    // dlopen looks a name without a slash up in the library path; a file in
    // the current directory is meant when the user names one.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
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

}  // namespace lumhost
