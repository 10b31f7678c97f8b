// Handlers of the command table. Each takes the whole request and returns a
// host result code (LumResult).
#pragma once

#include <cstdint>

#include "vorev/lum.h"

namespace vorev {

using CommandHandler = std::int32_t (*)(DriverRequest* request);

// The handler for a command code, or nullptr when the code has no slot.
CommandHandler HandlerFor(std::int32_t command);

// A slot that takes no request: returns LUM_REFUSED and touches nothing.
std::int32_t RefuseCommand(DriverRequest* request);

std::int32_t GetDriverInfo(DriverRequest* request);

}  // namespace vorev
