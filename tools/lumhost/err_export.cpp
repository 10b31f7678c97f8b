// The host's logging function, which the driver calls as
// err(level, format, ...). On Linux the driver finds it among the
// executable's exported symbols (so it must never reach glibc's err(3));
// on Windows the DLL imports it from KESTRO.exe, this executable.
#include <cstdarg>
#include <cstdio>

#include "driver_log.h"

#if defined(_WIN32)
#define LUMHOST_ERR_EXPORT __declspec(dllexport)
#define LUMHOST_PRINTF_FORMAT __attribute__((format(gnu_printf, 2, 3)))
#else
#define LUMHOST_ERR_EXPORT __attribute__((visibility("default")))
#define LUMHOST_PRINTF_FORMAT __attribute__((format(printf, 2, 3)))
#endif

extern "C" LUMHOST_ERR_EXPORT int err(int level, const char* format, ...) LUMHOST_PRINTF_FORMAT;

extern "C" LUMHOST_ERR_EXPORT int err(int level, const char* format, ...) {
    // The driver's lines are at most 1023 characters; longer ones are cut.
    char line[2048];
    line[0] = '\0';
    if (format != nullptr) {
        va_list arguments;
        va_start(arguments, format);
        const int length = std::vsnprintf(line, sizeof line, format, arguments);
        va_end(arguments);
        if (length < 0) line[0] = '\0';
    }
    lumhost::TakeDriverLogLine(level, line);
    return 0;
}
