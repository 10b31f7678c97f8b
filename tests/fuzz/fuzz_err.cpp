// The host's logging function, exported from the fuzz target as a host
// exports it. Every line is formatted, so the driver's arguments are read
// through the format, and then dropped. The driver hands each line over as
// err(level, "%s", line), or err(level, "") for the empty trace line, so no
// text from the line or the host ever becomes a format: anything else is a
// finding.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxLogLine = 1023;

[[noreturn]] void Finding(const char* what, const char* format) {
    std::fprintf(stderr, "fuzz err: %s (format \"%.80s\")\n", what, format != nullptr ? format : "(null)");
    std::abort();
}

}  // namespace

extern "C" __attribute__((visibility("default"), format(printf, 2, 3))) int err(int level, const char* format, ...);

extern "C" int err(int level, const char* format, ...) {
    if (format == nullptr) Finding("null format", format);
    if (std::strcmp(format, "%s") != 0 && format[0] != '\0') Finding("text other than \"%s\" as format", format);
    if (level != 0 && level != 32) Finding("level other than 0 and 32", format);
    char text[4096];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0 || length > kMaxLogLine) Finding("line longer than 1023 characters", format);
    return 0;
}
