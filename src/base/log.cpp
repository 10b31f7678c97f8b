/*
 * Formats driver log lines into a fixed stack buffer and passes each one to the host's err as data
 * under "%s".
 */
#include "base/log.h"

#include <cstdarg>
#include <cstdio>

namespace vorev {

void FormatLine(char* line, std::size_t size, const char* format, va_list args) {
    // vsnprintf cuts longer lines at the buffer size. A negative return is a formatting error, and
    // then an empty line is sent instead.
    if (std::vsnprintf(line, size, format, args) < 0) line[0] = '\0';
}

void LogLine(int level, const char* format, ...) {
    char line[kMaxLogLine + 1];
    va_list args;
    va_start(args, format);
    FormatLine(line, sizeof line, format, args);
    va_end(args);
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
