/*
 * Accumulates read counts, failures and times into a PollStats and renders them as one summary
 * line; CountRead is called for each read, CountMoved for failed reads whose lines moved.
 */
#include "poll_stats.h"

#include <cstdio>

namespace lumhost {

void CountRead(PollStats& stats, bool ok, double seconds) {
    ++stats.reads;
    if (!ok) ++stats.failures;
    stats.totalSeconds += seconds;
    if (seconds > stats.longestSeconds) stats.longestSeconds = seconds;
}

void CountMoved(PollStats& stats) { ++stats.moved; }

std::string StatsText(const PollStats& stats) {
    char text[200];
    // With no reads the text stops here, so the rate and mean below never divide by zero.
    if (stats.reads == 0) {
        std::snprintf(text, sizeof text, "0 reads");
        return text;
    }
    const double rate = 100.0 * static_cast<double>(stats.failures) / static_cast<double>(stats.reads);
    char moved[40] = "";
    // The moved clause lands inside the parentheses after the rate, e.g. "(66.7 %; 1 moved)".
    if (stats.moved > 0) std::snprintf(moved, sizeof moved, "; %ld moved", stats.moved);
    std::snprintf(text, sizeof text, "%ld read%s, %ld failed (%.1f %%%s), mean read time %.3f s, longest %.3f s",
                  stats.reads, stats.reads == 1 ? "" : "s", stats.failures, rate, moved,
                  stats.totalSeconds / static_cast<double>(stats.reads), stats.longestSeconds);
    return text;
}

}  // namespace lumhost
