// The driver library as a host holds it: its entry point, its identity, and
// one station's context block, with every command going through CallDriver.
#pragma once

#include <cstdint>
#include <string>

#include "vorev/lum.h"

namespace lumhost {

using LumMainFunction = std::int32_t(LUM_CALL*)(DriverRequest*);

struct Driver {
    LumMainFunction lumMain = nullptr;
    DriverInfo info{};
};

// Loads the library and asks it for its identity (GetDriverInfo).
bool LoadDriver(const std::string& path, Driver& driver, std::string& error);

struct Station {
    LumMainFunction lumMain = nullptr;
    StationContext* context = nullptr;  // zero-filled, of the size the driver asked for
    std::int32_t number = 0;
    bool deviceOpen = false;  // ColdStart opened the device and EndLum is due
};

// Allocates the station's zero-filled context block: the size GetDriverInfo
// reports, and never less than this host's StationContext, which it reads.
bool OpenStation(const Driver& driver, std::int32_t number, Station& station, std::string& error);
void FreeStation(Station& station);

struct CallResult {
    std::int32_t result = LUM_REFUSED;
    int telegrams = 0;  // telegrams the driver sent during the call
    double seconds = 0.0;
};

// One LumMain call for the station. `progress` names it on the progress
// line of a terminal.
CallResult CallDriver(Station& station, std::int32_t command, void* params, const std::string& progress);

// Shows the log lines of the last call when they were not shown as they came.
void ShowFailedCallLog(const std::string& what);

}  // namespace lumhost
