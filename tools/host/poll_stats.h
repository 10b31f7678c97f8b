// Statistics of a poll: reads, failures, failure rate, read times.
#pragma once

#include <string>

namespace lumhost {

struct PollStats {
    long reads = 0;
    long failures = 0;
    long moved = 0;  // of the failures: reads whose monitor lines moved
    double totalSeconds = 0.0;
    double longestSeconds = 0.0;
};

void CountRead(PollStats& stats, bool ok, double seconds);
// A read counted as failed whose lines moved.
void CountMoved(PollStats& stats);
// "3 reads, 1 failed (33.3 %), mean read time 1.234 s, longest 2.000 s";
// with moved reads "3 reads, 2 failed (66.7 %; 1 moved), ..."
std::string StatsText(const PollStats& stats);

}  // namespace lumhost
