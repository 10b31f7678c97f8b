// The command table: a handler per command code and what the handler needs
// of the request. Each handler takes the whole request and returns a host
// result code (LumResult).
#pragma once

#include <cstdint>

#include "vorev/lum.h"

namespace vorev {

using CommandHandler = std::int32_t (*)(DriverRequest* request);

// A command's handler, and whether it needs a station context and a
// parameter block: without them LumMain refuses the request before the
// handler runs (nothing logged, nothing touched).
struct CommandSlot {
    CommandHandler handler;
    bool needsContext;
    bool needsParams;
};

// The slot for a command code, or nullptr when the code has no slot.
const CommandSlot* SlotFor(std::int32_t command);

// A slot that takes no request: returns LUM_REFUSED and touches nothing.
std::int32_t RefuseCommand(DriverRequest* request);

std::int32_t GetDriverInfo(DriverRequest* request);

}  // namespace vorev
