#include "driver_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <deque>

#include "console.h"

namespace lumhost {
namespace {

constexpr std::size_t kKeptLines = 64;

// Each thread that calls the driver keeps its own call's lines: the driver
// logs on the thread of the call, so a host with a thread per station sees
// only its station's lines.
struct CallLog {
    std::deque<DriverLogLine> lines;  // outside the trace, at most kKeptLines
    int telegrams = 0;
    TelegramTrace trace;
};

// std::deque's default constructor may allocate; a tool that cannot get a few
// hundred bytes before main could not run anyway.
thread_local CallLog g_log;  // NOLINT(cert-err58-cpp)
std::atomic<int> g_verbosity{0};

}  // namespace

void SetLogVerbosity(int verbosity) { g_verbosity = verbosity; }

int LogVerbosity() { return g_verbosity; }

void BeginCallLog() {
    g_log.lines.clear();
    g_log.telegrams = 0;
    g_log.trace = TelegramTrace{};
}

bool IsTraceLine(const std::string& text) {
    return text.empty() || StartsWith(text, kSentPrefix) || StartsWith(text, kReceivedPrefix);
}

std::string ShownLogLine(int level, const std::string& text) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "[%2d] ", level);
    std::string line = prefix;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        line += (byte < 0x20 || byte > 0x7E) ? '?' : c;
    }
    return line;
}

int TelegramsInCall() { return g_log.telegrams; }

std::vector<DriverLogLine> CallLogTail(std::size_t count) {
    const std::size_t first = g_log.lines.size() > count ? g_log.lines.size() - count : 0;
    return std::vector<DriverLogLine>(g_log.lines.begin() + static_cast<std::ptrdiff_t>(first), g_log.lines.end());
}

std::vector<TracedExchange> CallExchanges() { return g_log.trace.exchanges; }

namespace {

// One line from err.
void TakeDriverLogLine(int level, const char* text) {
    const std::string line = text != nullptr ? text : "";
    const bool trace = IsTraceLine(line);
    if (line == kSendNotice) ++g_log.telegrams;
    TakeTraceLine(g_log.trace, line);
    if (!trace) {
        g_log.lines.push_back(DriverLogLine{level, line});
        if (g_log.lines.size() > kKeptLines) g_log.lines.pop_front();
    }
    const int verbosity = g_verbosity;
    if (verbosity >= 2 || (verbosity == 1 && !trace)) ConsoleLine(ShownLogLine(level, line));
}

}  // namespace
}  // namespace lumhost

// The host's logging function, which the driver calls as
// err(level, format, ...). On Linux the driver finds it among the
// executable's exported symbols (so it must never reach glibc's err(3));
// on Windows the DLL imports it from KESTRO.exe, this executable.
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
