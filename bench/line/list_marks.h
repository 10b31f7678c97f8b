// The times of the driver's list telegrams and of their failed replies, from
// its log lines as err receives them (the test host's line observer). While
// the marks are armed (one thread only), every list telegram sent and every
// list reply that failed to arrive is marked: the span between the two is one
// read that ran into its time-out.
#pragma once

#include <cstddef>

namespace vorev_line {

void ArmListMarks();
void DisarmListMarks();
// Durations in seconds from each list telegram to the failure of its reply,
// in order; returns how many were written (at most `capacity`).
std::size_t TimedOutListReads(double* durations, std::size_t capacity);

}  // namespace vorev_line
