/*
 * Each message is formatted into a local buffer of kMaxLogLine characters and cut there. The text
 * goes to HostErr()'s callable as the argument of a fixed "%s".
 */
#include "host/log.h"

#include <cstdarg>
#include <cstdio>

namespace vorev {

void LogLine(int level, const char* format, ...) {
    char line[kMaxLogLine + 1];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf gives a negative length on a formatting error, and an empty line is then sent
    // instead.
    if (length < 0) line[0] = '\0';
    HostErr()(level, "%s", line);
}

void LogEmptyLine(int level) {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
#endif
    HostErr()(level, "");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

}  // namespace vorev
