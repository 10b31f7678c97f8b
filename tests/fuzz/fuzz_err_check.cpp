// What the fuzz targets demand of every line the driver hands the host's err
// (the test host's, tests/support). The driver hands each line over as
// err(level, "%s", line), or err(level, "") for the empty trace line, so no
// text from the line or the host ever becomes a format: anything else is a
// finding, and so is a line longer than the driver's 1023 characters. err
// formats every line, so the driver's arguments are read through the format;
// it keeps only the last few, so a run of millions of inputs does not grow.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/host_log.h"

namespace {

constexpr int kMaxLogLine = 1023;

[[noreturn]] void Finding(const char* what, const char* format) {
    std::fprintf(stderr, "fuzz err: %s (format \"%.80s\")\n", what, format != nullptr ? format : "(null)");
    std::abort();
}

// Before err formats the line: a bad format must not be used at all.
void CheckFormat(int level, const char* format) {
    if (format == nullptr) Finding("null format", format);
    if (std::strcmp(format, "%s") != 0 && format[0] != '\0') Finding("text other than \"%s\" as format", format);
    if (level != 0 && level != 32) Finding("level other than 0 and 32", format);
}

void CheckLength(int, const char*, int length) {
    if (length < 0 || length > kMaxLogLine) Finding("line longer than 1023 characters", "%s");
}

const bool kChecking = [] {
    vorev_test::KeepLog(vorev_test::LogKeeping::kRecentLinesPerThread);
    vorev_test::CheckFormats(&CheckFormat);
    vorev_test::ObserveLines(&CheckLength);
    return true;
}();

}  // namespace
