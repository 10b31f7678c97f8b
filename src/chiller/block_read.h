// BlockRead: fetch a chiller unit's monitor pages and decode them into the
// host's 83 values.
#pragma once

#include <cstdint>

#include "vorev/lum.h"

namespace vorev {

// Handler of the command table: LumMain has checked that the request holds a
// station context and a parameter block.
std::int32_t BlockRead(DriverRequest* request);

// Puts the translator kind's preset list telegram into station.command.
void PresetListCommand(StationContext& station);

}  // namespace vorev
