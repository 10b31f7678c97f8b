// The fault matrix: which faults the translator simulator injects, which
// exchange of which command they hit, and what the station must show after
// each cell, for both translator kinds.
#pragma once

#include <cstddef>

#include "command_bounds.h"

namespace vorev_reliability {

// The exchange a row's faults hit: the simulator's telegram kind for each
// translator kind (nullptr: that kind has no such exchange), how many such
// telegrams the cell's preparation sends before the command (they pass
// unharmed), and whether the fault fires once or on every such telegram.
struct Target {
    const char* name;
    Command command;
    const char* yorkTalkKind;
    const char* xlKind;
    int after;
    bool once;
};

// One fault as the simulator's --fault takes it (FAULT[:ARG]), with the
// simulator's pacing (nullptr: as fast as the line takes the bytes); `cut`:
// the simulator is ended in the middle of the (trickling) reply.
struct Fault {
    const char* name;
    const char* rule;
    const char* baud;
    bool cut;
};

// What a cell must leave: the result code and the two logon flags.
// result -1: the translator kind has no such cell. otherResult: a second
// result the cell may give, where timing decides between two sound ones.
struct Outcome {
    int result;
    int loggedOn;
    int chillerOpen;
    int otherResult = -1;
};

// What a block read that succeeds must have written: exactly the values read
// without a fault, or values that may stand in the wrong slots. The latter
// where the noise of a line that does not fall quiet can come before a list
// reply: that reply is judged by its length alone, so it then loses its last
// lines, and every later value moves up.
// kMoved: the read succeeds with values in other slots, every time: a line
// fault the driver cannot tell from the translator's own bytes.
enum class Values { kExact, kMayShift, kMoved };

struct MatrixRow {
    const char* target;
    const char* fault;
    Outcome yorkTalk;
    Outcome xl;
    Values values = Values::kExact;
};

// A way a successful block read could carry values in other slots, as a
// fixed fault of the simulator on a block read: the target names the
// telegram kind and the count, the fault the rule.
struct MovedValueCase {
    const char* mechanism;
    Target target;
    Fault fault;
    Outcome yorkTalk;
    Outcome xl;
    Values values;
};

extern const MovedValueCase kMovedValueCases[];
extern const std::size_t kMovedValueCaseCount;

extern const Target kTargets[];
extern const std::size_t kTargetCount;
extern const Fault kFaults[];
extern const std::size_t kFaultCount;
extern const MatrixRow kMatrix[];
extern const std::size_t kMatrixRowCount;

// The row for a target and a fault; nullptr when the table has none.
const MatrixRow* FindRow(const char* target, const char* fault);

}  // namespace vorev_reliability
