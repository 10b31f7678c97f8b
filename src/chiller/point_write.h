// Writes to a chiller's control points, and the two data commands the
// driver refuses.
#pragma once

#include <cstdint>

#include "vorev/lum.h"

namespace vorev {

std::int32_t SingleWrite(DriverRequest* request);
std::int32_t SingleRead(DriverRequest* request);
std::int32_t BlockWrite(DriverRequest* request);

}  // namespace vorev
