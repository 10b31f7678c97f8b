#include "support/log_capture.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex g_mutex;
std::vector<vorev_test::LogEntry>* g_entries = new std::vector<vorev_test::LogEntry>();

}  // namespace

// The host's logging function. Exported from the test executable, so the
// driver finds it the way it finds a real host's.
extern "C" __attribute__((visibility("default"), format(printf, 2, 3))) int err(int level, const char* format, ...);

extern "C" int err(int level, const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_entries->push_back({level, format, text});
    return 0;
}

namespace vorev_test {

std::vector<LogEntry> CapturedLog() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return *g_entries;
}

std::vector<std::string> CapturedTexts() {
    std::vector<std::string> texts;
    for (const LogEntry& entry : CapturedLog()) texts.push_back(entry.text);
    return texts;
}

void ClearLog() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_entries->clear();
}

}  // namespace vorev_test
