#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include "driver.h"

#include <windows.h>

#include <cstdio>

#include "stack_call.h"

namespace wine_checks {
namespace {

std::uintptr_t entry = 0;
DriverImage image;
int calls = 0;
int mismatches = 0;
std::string firstMismatch;

std::string OwnFolder() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return std::string();
    std::string folder(path, length);
    const std::size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

DriverImage ImageOf(HMODULE module) {
    DriverImage found;
    found.base = reinterpret_cast<std::uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(module) + dos->e_lfanew);
    found.size = nt->OptionalHeader.SizeOfImage;
    return found;
}

}  // namespace

bool LoadDriver(std::string& error) {
    const std::string path = OwnFolder() + "vorev.dll";
    const HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        error = "LoadLibraryA(" + path + ") failed, error " + std::to_string(GetLastError());
        return false;
    }
    const FARPROC proc = GetProcAddress(module, "LumMain");
    if (proc == nullptr) {
        error = "GetProcAddress(LumMain) failed, error " + std::to_string(GetLastError());
        return false;
    }
    entry = reinterpret_cast<std::uintptr_t>(proc);
    image = ImageOf(module);
    return true;
}

const DriverImage& LoadedDriverImage() {
    return image;
}

std::int32_t CallLumMain(DriverRequest& request) {
    const StackCall call = CallPushingOneArgument(entry, &request);
    ++calls;
    if (call.stackAfter != call.stackBefore) ++mismatches;
    if (call.stackAfter != call.stackBefore && firstMismatch.empty()) {
        char text[160];
        std::snprintf(text, sizeof text, "command %d: esp 0x%08lx before the push, 0x%08lx after the return",
                      static_cast<int>(request.command), static_cast<unsigned long>(call.stackBefore),
                      static_cast<unsigned long>(call.stackAfter));
        firstMismatch = text;
    }
    return call.result;
}

int LumMainCalls() {
    return calls;
}

int StackMismatches() {
    return mismatches;
}

const std::string& FirstStackMismatch() {
    return firstMismatch;
}

}  // namespace wine_checks
