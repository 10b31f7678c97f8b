// The host's err for the reliability tests. Every line is counted; each
// thread keeps only its last lines, in a fixed ring, so that a test that runs
// for hours logs without growing and a failing cell can show what its own
// station said.
#pragma once

#include <cstdint>
#include <string>

namespace vorev_reliability {

// Lines logged by every thread since the start.
std::uint64_t LoggedLineCount();

// The calling thread's last lines (at most kKeptLines), oldest first.
std::string RecentLinesOfThisThread();

// Forgets the calling thread's kept lines.
void ClearLinesOfThisThread();

constexpr int kKeptLines = 120;

}  // namespace vorev_reliability
