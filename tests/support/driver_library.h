// The real driver, loaded at run time as a host loads it: libvorev.so with
// dlopen on Linux, vorev.dll with LoadLibraryA on Windows; then LumMain by
// name. One source file per platform.
#pragma once

#include <cstdint>
#include <string>

#include "vorev/lum.h"

namespace vorev_test {

using LumMainFunction = std::int32_t(LUM_CALL*)(DriverRequest*);

struct DriverLibrary {
    LumMainFunction lumMain = nullptr;  // nullptr: not loaded, `error` says why
    std::uintptr_t base = 0;            // load address (Windows)
    std::uint32_t size = 0;             // SizeOfImage (Windows)
    std::string error;
};

// Loads the library at `path` and finds LumMain; the library stays loaded.
DriverLibrary LoadDriverLibrary(const std::string& path);

// Where the build put the driver: the libvorev.so it built (Linux), vorev.dll
// in this executable's own folder (Windows).
std::string BuiltDriverPath();

// The driver at BuiltDriverPath(), loaded on first use, for the whole process.
const DriverLibrary& Driver();

}  // namespace vorev_test
