// One station of the host: a zero-filled context and the commands the checks
// send for it, all through the stack-checked LumMain call.
#pragma once

#include <cstdint>
#include <string>

#include "vorev/lum.h"

namespace wine_checks {

constexpr std::int32_t kStationNumber = 7;  // init file vorEV07.int
constexpr std::int32_t kReadTimeout = 50;   // 10 ms units: 500 ms

// Writes the station's init file in the current folder for a TRANSLATOR XL
// (kind 1) or removes it (kind 0: no file selects the YORK TALK translator).
bool PrepareInitFile(int kind);
void RemoveInitFile();

class Station {
public:
    Station();
    std::int32_t ColdStart(const std::string& device, std::int32_t timeout = kReadTimeout);
    // Unit 1's monitor block: tag M101 (kind 0, unit '1') or M0101 (kind 1, unit 1).
    std::int32_t BlockRead(int kind, float (&values)[LUM_VALUES_PER_BLOCK]);
    std::int32_t Write(std::int32_t point, float value);
    std::int32_t EndLum();
    StationContext& Context() { return context_; }

private:
    std::int32_t Run(std::int32_t command, void* params);
    StationContext context_;
};

// Seconds on a monotonic clock.
double NowSeconds();

}  // namespace wine_checks
