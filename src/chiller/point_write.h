// Writes to a chiller's control points, and the two data commands the
// driver refuses.
#pragma once

#include <cstdint>

#include "vorev/lum.h"

namespace vorev {

// Handler of the command table: LumMain has checked that the request holds a
// station context and a parameter block.
std::int32_t SingleWrite(DriverRequest* request);
// These two log the call (with the tag's name when there is one) and refuse.
std::int32_t SingleRead(DriverRequest* request);
std::int32_t BlockWrite(DriverRequest* request);

}  // namespace vorev
