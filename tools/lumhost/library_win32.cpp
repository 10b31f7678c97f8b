/*
 * Finds the driver DLL beside the running executable on Windows and resolves one exported entry
 * from it. ExecutableDirectory gives the directory with its trailing separator, and
 * DefaultLibraryPath appends vorev.dll. LoadLibraryEntry loads the given path and returns the
 * named entry, or fills error and returns null.
 */
#include <windows.h>

#include "platform.h"

namespace lumhost {

std::string ExecutableDirectory() {
    char self[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    // A length of MAX_PATH means the name was cut off, so the current directory is used instead of
    // a truncated path.
    if (length == 0 || length >= MAX_PATH) return ".\\";
    const std::string path(self, length);
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? ".\\" : path.substr(0, slash + 1);
}

std::string DefaultLibraryPath() {
    return ExecutableDirectory() + "vorev.dll";
}

void* LoadLibraryEntry(const std::string& path, const char* name, std::string& error) {
    // The driver imports err from KESTRO.exe: the loader binds it to this
    // executable, which must carry that name.
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        error = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return nullptr;
    }
    FARPROC entry = GetProcAddress(module, name);
    if (entry == nullptr) {
        error = path + " does not export " + name;
        // The module is released only when the entry is missing; on success it stays loaded,
        // because the returned address points into it.
        FreeLibrary(module);
        return nullptr;
    }
    return reinterpret_cast<void*>(entry);
}

}  // namespace lumhost
