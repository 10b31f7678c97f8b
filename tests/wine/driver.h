// vorev.dll as KESTRO.exe loads it: LoadLibraryA from this executable's own
// folder, LumMain by name (tests/support loads it), every call through the
// stack-checked call.
#pragma once

#include <cstdint>
#include <string>

#include "support/station.h"
#include "vorev/lum.h"

namespace wine_checks {

struct DriverImage {
    std::uintptr_t base = 0;  // the DLL's load address
    std::uint32_t size = 0;   // SizeOfImage
};

constexpr std::int32_t kStationNumber = 7;  // init file vorEV07.int
constexpr std::int32_t kReadTimeout = 50;   // 10 ms units: 500 ms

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

// Station kStationNumber, every command through CallLumMain.
vorev_test::Station CheckedStation();

}  // namespace wine_checks
