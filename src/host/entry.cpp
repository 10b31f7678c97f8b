#include "host/commands.h"
#include "vorev/lum.h"

extern "C" LUM_EXPORT std::int32_t LUM_CALL LumMain(DriverRequest* request) {
    if (request == nullptr) return LUM_REFUSED;
    const vorev::CommandHandler handler = vorev::HandlerFor(request->command);
    if (handler == nullptr) return LUM_REFUSED;
    // No C++ exception may reach the host. The handlers allocate nothing and
    // do not throw; this is the last line of defence.
    try {
        return handler(request);
    } catch (...) {
        return LUM_REFUSED;
    }
}
