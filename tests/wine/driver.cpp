/*
 * Keeps the LumMain entry point and the DLL's extent in file-local state that LoadDriver fills.
 * Every call goes through the stack-checked push, so the call count, the mismatch count and the
 * first mismatch's text build up over the whole run. CheckedStation hands out CallLumMain as the
 * station's call.
 */
#include "driver.h"

#include <cstdio>

#include "stack_call.h"
#include "support/driver_library.h"

namespace wine_checks {
namespace {

// Zero until LoadDriver succeeds, and CallLumMain pushes to it as it is, so LoadDriver must run
// first.
std::uintptr_t entry = 0;
DriverImage image;
int calls = 0;
int mismatches = 0;
std::string firstMismatch;

}  // namespace

bool LoadDriver(std::string& error) {
    const vorev_test::DriverLibrary& library = vorev_test::Driver();
    if (library.lumMain == nullptr) {
        error = library.error;
        return false;
    }
    entry = reinterpret_cast<std::uintptr_t>(library.lumMain);
    image.base = library.base;
    image.size = library.size;
    return true;
}

const DriverImage& LoadedDriverImage() { return image; }

std::int32_t CallLumMain(DriverRequest& request) {
    const StackCall call = CallPushingOneArgument(entry, &request);
    ++calls;
    if (call.stackAfter != call.stackBefore) ++mismatches;
    // Only the first moved call is written out; later ones only raise the count.
    if (call.stackAfter != call.stackBefore && firstMismatch.empty()) {
        char text[160];
        std::snprintf(text, sizeof text, "command %d: esp 0x%08lx before the push, 0x%08lx after the return",
                      static_cast<int>(request.command), static_cast<unsigned long>(call.stackBefore),
                      static_cast<unsigned long>(call.stackAfter));
        firstMismatch = text;
    }
    return call.result;
}

int LumMainCalls() { return calls; }

int StackMismatches() { return mismatches; }

const std::string& FirstStackMismatch() { return firstMismatch; }

vorev_test::Station CheckedStation() {
    vorev_test::Station station;
    station.number = kStationNumber;
    station.call = &CallLumMain;
    return station;
}

}  // namespace wine_checks
