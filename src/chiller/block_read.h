// BlockRead: fetch a chiller unit's monitor pages and decode them into the
// host's 83 values.
#pragma once

#include <cstdint>

#include "vorev/lum.h"

namespace vorev {

std::int32_t BlockRead(DriverRequest* request);

// Puts the translator kind's preset list telegram into station.command.
void PresetListCommand(StationContext& station);

}  // namespace vorev
