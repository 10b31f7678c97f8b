// The unit tests' scripted line (virtual clock, no waits), installed so that
// its own allocations and time are told apart from the driver's: every call
// the driver makes into the line runs as Owner::kLine.
#pragma once

#include "support/scripted_line.h"

namespace vorev_bench {

class BenchLine {
public:
    BenchLine();
    ~BenchLine();
    BenchLine(const BenchLine&) = delete;
    BenchLine& operator=(const BenchLine&) = delete;

    vorev_test::ScriptedLine& script() { return line_; }
    // True when the driver wrote exactly the scripted telegrams.
    bool FollowedScript() const { return line_.Unexpected().empty() && line_.PendingExpectations() == 0; }

private:
    vorev_test::ScriptedLine line_;  // installs itself; removes itself last
};

}  // namespace vorev_bench
