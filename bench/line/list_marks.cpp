/*
 * Marks the same two log lines as host_err.cpp, but through an observer registered with the test
 * host's line hook rather than by exporting err. Arming resets both counts and installs Mark;
 * disarming removes it. Marks go into two fixed arrays of 64, and TimedOutListReads pairs the i-th
 * sent mark with the i-th failed mark.
 */
#include "list_marks.h"

#include <cstring>

#include "measure.h"
#include "support/host_log.h"

namespace vorev_line {
namespace {

constexpr std::size_t kMaxMarks = 64;
constexpr char kListSent[] = "VOREV: BlockRead() Sending 'list f02' command";
constexpr char kListFailed[] = "VorEV: BlockRead() 'List f02' Failed.";

double g_sent[kMaxMarks];
double g_failed[kMaxMarks];
std::size_t g_sentCount = 0;
std::size_t g_failedCount = 0;

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The first and last arguments are ignored. Once 64 marks of one kind are taken, later ones of
// that kind are dropped.
void Mark(int, const char* line, int) {
    const double now = WallSeconds();
    if (StartsWith(line, kListSent) && g_sentCount < kMaxMarks) g_sent[g_sentCount++] = now;
    if (StartsWith(line, kListFailed) && g_failedCount < kMaxMarks) g_failed[g_failedCount++] = now;
}

}  // namespace

void ArmListMarks() {
    g_sentCount = 0;
    g_failedCount = 0;
    vorev_test::ObserveLines(&Mark);
}

void DisarmListMarks() { vorev_test::ObserveLines(nullptr); }

std::size_t TimedOutListReads(double* durations, std::size_t capacity) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < g_failedCount && i < g_sentCount && count < capacity; ++i) {
        durations[count++] = g_failed[i] - g_sent[i];
    }
    return count;
}

}  // namespace vorev_line
