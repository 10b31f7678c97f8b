/*
 * Implements the exported err and the controls tests set on it. Every call bumps a process-wide
 * counter and passes through the optional format check and line observer. Each line is then kept
 * according to the chosen LogKeeping: in a locked process-wide vector, in a per-thread ring, or
 * not at all. The settings are atomics read on each call, so a test can change them between calls
 * without a lock; only the vector is guarded. The bracket callback wraps the whole of err.
 */
#include "support/host_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

// The MinGW runtime the Wine host is built with has no std::mutex.
#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#define VOREV_HOST_EXPORT __declspec(dllexport)
#else
#include <mutex>
#define VOREV_HOST_EXPORT __attribute__((visibility("default")))
#endif

namespace vorev_test {
namespace {

#if defined(_WIN32)
// SRWLOCK_INIT makes the lock usable with no initialisation call.
SRWLOCK g_lock = SRWLOCK_INIT;
struct EntriesGuard {
    EntriesGuard() { AcquireSRWLockExclusive(&g_lock); }
    ~EntriesGuard() { ReleaseSRWLockExclusive(&g_lock); }
};
#else
std::mutex g_mutex;
struct EntriesGuard {
    std::lock_guard<std::mutex> lock{g_mutex};
};
#endif

// Never destroyed: the driver may still log while the process ends.
std::vector<LogEntry>* g_entries = new std::vector<LogEntry>();

// Each ring slot holds 199 characters plus the terminator. snprintf cuts longer lines, with the
// "[level] " prefix counted.
constexpr std::size_t kRingLineSize = 200;

// next is the slot the following line goes into; count is how many slots are filled, up to
// kKeptLines.
struct LineRing {
    char lines[kKeptLines][kRingLineSize];
    int next = 0;
    int count = 0;
};

std::atomic<LogKeeping> g_keeping{LogKeeping::kEveryLine};
std::atomic<FormatCheck> g_formatCheck{nullptr};
std::atomic<LineObserver> g_observer{nullptr};
std::atomic<CallBracket> g_bracket{nullptr};
std::atomic<std::uint64_t> g_lineCount{0};
// Each thread writes only its own ring, so KeepInRing and RecentLinesOfThisThread need no lock,
// and no thread can read another's lines.
thread_local LineRing t_ring;

void KeepInRing(int level, const char* text) {
    LineRing& ring = t_ring;
    std::snprintf(ring.lines[ring.next], kRingLineSize, "[%d] %s", level, text);
    // After 120 lines, next wraps to 0 and the oldest slot is overwritten while count stays at
    // 120.
    ring.next = (ring.next + 1) % kKeptLines;
    if (ring.count < kKeptLines) ++ring.count;
}

}  // namespace

void KeepLog(LogKeeping keeping) { g_keeping.store(keeping); }

void CheckFormats(FormatCheck check) { g_formatCheck.store(check); }

void ObserveLines(LineObserver observer) { g_observer.store(observer); }

void BracketCalls(CallBracket bracket) { g_bracket.store(bracket); }

std::vector<LogEntry> CapturedLog(std::size_t from) {
    EntriesGuard guard;
    // A `from` at or past the end yields an empty vector rather than an iterator beyond end().
    if (from >= g_entries->size()) return {};
    return std::vector<LogEntry>(g_entries->begin() + static_cast<std::ptrdiff_t>(from), g_entries->end());
}

std::vector<std::string> CapturedTexts(std::size_t from) {
    std::vector<std::string> texts;
    for (const LogEntry& entry : CapturedLog(from)) texts.push_back(entry.text);
    return texts;
}

std::size_t CapturedSize() {
    EntriesGuard guard;
    return g_entries->size();
}

std::size_t FindCaptured(std::size_t from, const std::string& part) {
    EntriesGuard guard;
    for (std::size_t i = from; i < g_entries->size(); ++i) {
        if ((*g_entries)[i].text.find(part) != std::string::npos) return i;
    }
    // No match returns the size at the time of the search, which callers compare with
    // CapturedSize().
    return g_entries->size();
}

bool SaveCapturedLog(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    // CapturedLog copies the entries under the lock, so the file is written without holding it.
    for (const LogEntry& entry : CapturedLog()) std::fprintf(file, "[%d] %s\n", entry.level, entry.text.c_str());
    return std::fclose(file) == 0;
}

void ClearLog() {
    EntriesGuard guard;
    g_entries->clear();
}

std::uint64_t LoggedLineCount() { return g_lineCount.load(std::memory_order_relaxed); }

std::string RecentLinesOfThisThread() {
    const LineRing& ring = t_ring;
    std::string text;
    // For example, next 5 and count 120 give first (5-120+120)%120 = 5, the oldest surviving slot.
    // Before any wrap, next 3 and count 3 give 0.
    const int first = (ring.next - ring.count + kKeptLines) % kKeptLines;
    for (int i = 0; i < ring.count; ++i) {
        text += ring.lines[(first + i) % kKeptLines];
        text += '\n';
    }
    return text;
}

void ClearLinesOfThisThread() {
    t_ring.next = 0;
    t_ring.count = 0;
}

}  // namespace vorev_test

extern "C" VOREV_HOST_EXPORT int err(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

namespace vorev_test {
namespace {

void Log(int level, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

// vsnprintf returns the full length even when the text is cut at 4095 characters. A null format or
// a formatting error leaves length -1 and an empty text.
void Log(int level, const char* format, va_list args) {
    if (const FormatCheck check = g_formatCheck.load()) check(level, format);
    char text[4096];
    int length = -1;
    if (format != nullptr) length = std::vsnprintf(text, sizeof text, format, args);
    if (length < 0) text[0] = '\0';
    // The counter moves on every call whatever the keeping, so lines dropped by kCountOnly or
    // overwritten in a ring are still counted.
    g_lineCount.fetch_add(1, std::memory_order_relaxed);
    if (const LineObserver observer = g_observer.load()) observer(level, text, length);
    switch (g_keeping.load()) {
        case LogKeeping::kCountOnly: return;
        case LogKeeping::kRecentLinesPerThread: KeepInRing(level, text); return;
        case LogKeeping::kEveryLine: break;
    }
    // Only kEveryLine reaches the lock and the allocation; the other modes have returned above.
    EntriesGuard guard;
    // A null format is stored as an empty string, since std::string cannot be built from a null
    // pointer.
    g_entries->push_back({level, format != nullptr ? format : "", text});
}

}  // namespace
}  // namespace vorev_test

// The bracket is loaded once, so the entering and leaving calls go to the same function even if
// BracketCalls changes it during the call. err always returns 0.
extern "C" VOREV_HOST_EXPORT int err(int level, const char* format, ...) {
    using namespace vorev_test;
    const CallBracket bracket = g_bracket.load();
    if (bracket != nullptr) bracket(true);
    va_list args;
    va_start(args, format);
    Log(level, format, args);
    va_end(args);
    if (bracket != nullptr) bracket(false);
    return 0;
}
