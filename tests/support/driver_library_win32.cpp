/*
 * Loads vorev.dll from the test executable's own folder with LoadLibraryA and resolves LumMain. It
 * also reads the image's load address and SizeOfImage from its PE headers. Driver() loads once per
 * process and keeps that result, failure included.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "support/driver_library.h"

namespace vorev_test {
namespace {

std::string OwnFolder() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A zero length means failure, and a length that fills the buffer means the path was cut. Both
    // give an empty folder, so the driver is then looked for as the bare name "vorev.dll".
    if (length == 0 || length >= sizeof path) return std::string();
    std::string folder(path, length);
    const std::size_t slash = folder.find_last_of("\\/");
    // The trailing separator is kept, so "C:\t\run.exe" gives "C:\t\" and BuiltDriverPath can
    // append the file name directly.
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

}  // namespace

DriverLibrary LoadDriverLibrary(const std::string& path) {
    DriverLibrary library;
    const HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        library.error = "LoadLibraryA(" + path + ") failed, error " + std::to_string(GetLastError());
        return library;
    }
    const FARPROC entry = GetProcAddress(module, "LumMain");
    if (entry == nullptr) {
        library.error = "GetProcAddress(LumMain) failed, error " + std::to_string(GetLastError());
        return library;
    }
    // Through an integer: FARPROC and LumMain's type are different function types.
    library.lumMain = reinterpret_cast<LumMainFunction>(reinterpret_cast<std::uintptr_t>(entry));
    library.base = reinterpret_cast<std::uintptr_t>(module);
    // An HMODULE is the image base, so the DOS header sits there, and e_lfanew is the offset from
    // it to the NT headers.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(module) + dos->e_lfanew);
    library.size = nt->OptionalHeader.SizeOfImage;
    return library;
}

std::string BuiltDriverPath() { return OwnFolder() + "vorev.dll"; }

const DriverLibrary& Driver() {
    static const DriverLibrary library = LoadDriverLibrary(BuiltDriverPath());
    return library;
}

}  // namespace vorev_test
