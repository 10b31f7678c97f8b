/*
 * Provides the host's err as an exported C function. Each call formats its line into a 4096-byte
 * buffer and drops it. While armed, it matches the line against the list-sent and list-failed log
 * texts and stamps the wall time into one of two arrays of up to 64 marks. ArmListMarks resets
 * both counts before raising the flag, and TimedOutListReads pairs the i-th sent mark with the
 * i-th failed mark.
 */
#include "host_err.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "measure.h"

extern "C" __attribute__((visibility("default"), format(printf, 2, 3))) int err(int level, const char* format, ...);

namespace vorev_line {
namespace {

constexpr std::size_t kMaxMarks = 64;
constexpr char kListSent[] = "VOREV: BlockRead() Sending 'list f02' command";
constexpr char kListFailed[] = "VorEV: BlockRead() 'List f02' Failed.";

std::atomic<bool> g_armed{false};
double g_sent[kMaxMarks];
double g_failed[kMaxMarks];
std::size_t g_sentCount = 0;
std::size_t g_failedCount = 0;

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void Mark(const char* line) {
    const double now = WallSeconds();
    if (StartsWith(line, kListSent) && g_sentCount < kMaxMarks) g_sent[g_sentCount++] = now;
    if (StartsWith(line, kListFailed) && g_failedCount < kMaxMarks) g_failed[g_failedCount++] = now;
}

}  // namespace

void ArmListMarks() {
    g_sentCount = 0;
    g_failedCount = 0;
    g_armed.store(true);
}

void DisarmListMarks() {
    g_armed.store(false);
}

std::size_t TimedOutListReads(double* durations, std::size_t capacity) {
    std::size_t count = 0;
    // Pairing by index stops at the shorter of the two lists or at capacity, whichever comes
    // first.
    for (std::size_t i = 0; i < g_failedCount && i < g_sentCount && count < capacity; ++i) {
        durations[count++] = g_failed[i] - g_sent[i];
    }
    return count;
}

}  // namespace vorev_line

extern "C" int err(int level, const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    (void)level;
    if (length < 0) return -1;
    if (vorev_line::g_armed.load(std::memory_order_relaxed)) vorev_line::Mark(text);
    return 0;
}
