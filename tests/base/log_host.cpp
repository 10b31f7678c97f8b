// A host that loads the real library and has it log: the ColdStart of a
// station without a serial device logs its version line and the init file's
// line. Built twice: once exporting err, once without it.
#include <dlfcn.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "vorev/lum.h"

#if defined(HOST_EXPORTS_ERR)
extern "C" __attribute__((visibility("default"), format(printf, 2, 3))) int err(int level, const char* format, ...);

extern "C" int err(int level, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::printf("host err level %d: %s\n", level, line);
    return 0;
}
#endif

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    auto lumMain = reinterpret_cast<std::int32_t (*)(DriverRequest*)>(dlsym(library, "LumMain"));
    if (lumMain == nullptr) return 2;
    StationContext context{};
    ColdStartParams block{};
    block.usePort = 0;
    DriverRequest request{&context, LUM_COLD_START, 98, 0, &block};
    const std::int32_t result = lumMain(&request);
    std::fflush(stdout);
    std::fprintf(stderr, "host still running, ColdStart gave %d\n", result);
    return result;
}
