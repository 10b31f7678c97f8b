// The host's err, exported by the line benchmark as a host exports it. It
// formats each line as a host would and throws it away. While the list
// marks are armed (one thread only), it keeps the time of every list
// telegram sent and of every list reply that failed to arrive: the span
// between the two is one read that ran into its time-out.
#pragma once

#include <cstddef>

namespace vorev_line {

void ArmListMarks();
void DisarmListMarks();
// Durations in seconds from each list telegram to the failure of its reply,
// in order; returns how many were written (at most `capacity`).
std::size_t TimedOutListReads(double* durations, std::size_t capacity);

}  // namespace vorev_line
