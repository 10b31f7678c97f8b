// vorev.dll as KESTRO.exe loads it: LoadLibraryA from this executable's own
// folder, LumMain by name, every call through the stack-checked call.
#pragma once

#include <cstdint>
#include <string>

#include "vorev/lum.h"

namespace wine_checks {

struct DriverImage {
    std::uintptr_t base = 0;  // the DLL's load address
    std::uint32_t size = 0;   // SizeOfImage
};

// Loads the DLL; on failure returns false with the reason in `error`.
bool LoadDriver(std::string& error);
const DriverImage& LoadedDriverImage();

// LumMain through the stack check; a call whose stack pointer comes back
// moved is counted and remembered.
std::int32_t CallLumMain(DriverRequest& request);
int LumMainCalls();
int StackMismatches();
// The first stack mismatch seen, empty when there was none.
const std::string& FirstStackMismatch();

}  // namespace wine_checks
