#include "host/commands.h"
#include "vorev/lum.h"

extern "C" LUM_EXPORT std::int32_t LUM_CALL LumMain(DriverRequest* request) {
    if (request == nullptr) return LUM_REFUSED;
    const vorev::CommandSlot* slot = vorev::SlotFor(request->command);
    if (slot == nullptr) return LUM_REFUSED;
    if (slot->needsContext && request->context == nullptr) return LUM_REFUSED;
    if (slot->needsParams && request->params == nullptr) return LUM_REFUSED;
    // No C++ exception may reach the host. The handlers allocate nothing and
    // do not throw; this is the last line of defence.
    try {
        return slot->handler(request);
    } catch (...) {
        return LUM_REFUSED;
    }
}
