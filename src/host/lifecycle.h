// Station lifecycle commands: start, restart and stop a station, and close,
// reopen and reconfigure its serial device.
#pragma once

#include <cstdint>

#include "vorev/lum.h"

namespace vorev {

// Handlers of the command table: LumMain has checked that the request holds
// a station context and, where the command takes one, its parameter block.

std::int32_t ColdStart(DriverRequest* request);
std::int32_t WarmStart(DriverRequest* request);
std::int32_t EndLum(DriverRequest* request);
std::int32_t CloseCom(DriverRequest* request);
std::int32_t ReOpenCom(DriverRequest* request);
std::int32_t ChangeLumParams(DriverRequest* request);

}  // namespace vorev
