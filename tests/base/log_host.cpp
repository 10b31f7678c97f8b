// A host that loads the real library and has it log: the ColdStart of a
// station without a serial device logs its version line and the init file's
// line. Built twice: once with the test host's err, which this host prints
// as each line comes, once without any err.
#include <cstdint>
#include <cstdio>

#include "support/driver_library.h"
#include "vorev/lum.h"

#if defined(HOST_EXPORTS_ERR)
#include "support/host_log.h"

namespace {

void PrintLine(int level, const char* text, int) { std::printf("host err level %d: %s\n", level, text); }

}  // namespace
#endif

int main(int argc, char** argv) {
    if (argc != 2) return 2;
#if defined(HOST_EXPORTS_ERR)
    vorev_test::ObserveLines(&PrintLine);
#endif
    const vorev_test::DriverLibrary library = vorev_test::LoadDriverLibrary(argv[1]);
    if (library.lumMain == nullptr) {
        std::fprintf(stderr, "%s\n", library.error.c_str());
        return 2;
    }
    StationContext context{};
    ColdStartParams block{};
    block.usePort = 0;
    DriverRequest request{&context, LUM_COLD_START, 98, 0, &block};
    const std::int32_t result = library.lumMain(&request);
    std::fflush(stdout);
    std::fprintf(stderr, "host still running, ColdStart gave %d\n", result);
    return result;
}
