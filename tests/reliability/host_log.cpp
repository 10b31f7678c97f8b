/*
 * err writes each line into the calling thread's own ring of kKeptLines slots, each of kLineSize
 * bytes, overwriting the oldest slot once all are used, and raises one process-wide counter.
 * RecentLinesOfThisThread reads that ring back oldest first, and ClearLinesOfThisThread empties
 * it. Rings are thread_local, so no locking is needed and one thread never sees another's lines.
 */
#include "host_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr std::size_t kLineSize = 200;

struct LineRing {
    char lines[vorev_reliability::kKeptLines][kLineSize];
    int next = 0;
    int count = 0;
};

std::atomic<std::uint64_t> g_lineCount{0};
thread_local LineRing t_ring;

}  // namespace

// The host's logging function, exported from the test executable so that the
// driver finds it as it finds a real host's.
extern "C" __attribute__((visibility("default"), format(printf, 2, 3))) int err(int level, const char* format, ...);

extern "C" int err(int level, const char* format, ...) {
    LineRing& ring = t_ring;
    char* line = ring.lines[ring.next];
    const int shown = std::snprintf(line, kLineSize, "[%d] ", level);
    va_list args;
    va_start(args, format);
    // The text goes after the "[level] " prefix, and vsnprintf cuts anything past 199 characters
    // of the whole line.
    std::vsnprintf(line + shown, kLineSize - static_cast<std::size_t>(shown), format, args);
    va_end(args);
    ring.next = (ring.next + 1) % vorev_reliability::kKeptLines;
    if (ring.count < vorev_reliability::kKeptLines) ++ring.count;
    g_lineCount.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

namespace vorev_reliability {

std::uint64_t LoggedLineCount() {
    return g_lineCount.load(std::memory_order_relaxed);
}

std::string RecentLinesOfThisThread() {
    const LineRing& ring = t_ring;
    std::string text;
    // For example, with 120 kept lines, next 5 and count 120 give first 5, the oldest slot; next 5
    // and count 5 give first 0.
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

}  // namespace vorev_reliability
