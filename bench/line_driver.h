// The real driver library, loaded with dlopen as a host loads it, and one
// station's requests through its LumMain.
#pragma once

#include <cstdint>
#include <string>

#include "vorev/lum.h"

namespace vorev_line {

constexpr int kYorkTalk = 0;
constexpr int kXl = 1;

// Loads the library once; false (with the loader's reason) when it cannot.
bool LoadDriver(const std::string& path, std::string* error);

struct Station {
    StationContext context;
    std::int32_t number;  // names the init file vorEVnn.int in the current directory
    int kind;             // translator kind
};

// Writes the station's init file, then ColdStart (which pauses 6 s).
std::int32_t ColdStart(Station& station, const std::string& device, std::int32_t timeoutUnits, std::uint16_t baud);
// A block read of unit 1.
std::int32_t BlockRead(Station& station, float (&values)[LUM_VALUES_PER_BLOCK]);
std::int32_t WritePoint(Station& station, std::int32_t point, float value);
// ChangeLumParams on the same device with a new read time-out; the device is
// reopened, the translator stays logged on.
std::int32_t ChangeTimeout(Station& station, std::int32_t timeoutUnits);
std::int32_t CloseCom(Station& station);

// The setpoint and the switch point of unit 1 for the station's kind.
std::int32_t SetpointPoint(int kind);
std::int32_t SwitchPoint(int kind);

}  // namespace vorev_line
