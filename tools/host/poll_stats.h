// Statistics of a poll: reads, failures, failure rate, read times.
#pragma once

#include <string>

namespace lumhost {

struct PollStats {
    long reads = 0;
    long failures = 0;
    double totalSeconds = 0.0;
    double longestSeconds = 0.0;
};

void CountRead(PollStats& stats, bool ok, double seconds);
// "3 reads, 1 failed (33.3 %), mean read time 1.234 s, longest 2.000 s"
std::string StatsText(const PollStats& stats);

}  // namespace lumhost
