// Whether a block read's monitor lines stand in their slots. A slot has a
// fixed meaning for the host, and the driver fills slot k from the k-th line
// it finds, whatever the line says: bytes that came before a reply or a page
// that came twice put every later line one or more slots off, and the read
// still succeeds. The point number of each line (P38 in "P38 LCHW SETPOINT")
// tells where it belongs: a read is checked against the unit's earlier good
// reads, or, before there is one, against the layout of a well-formed page.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "monitor_text.h"
#include "output.h"
#include "vorev/lum.h"

namespace lumhost {

// The point number of the line in each slot; -1 for a slot whose line is no
// point line (the header, a prompt, an alarm) or that got no line.
using PageStructure = std::array<int, LUM_VALUES_PER_BLOCK>;

PageStructure StructureOf(const SlotLabels& labels);

// A well-formed page of either translator kind: the header "MONITOR UNIT NN"
// in slot 0, then screens of point lines in order, each screen closed by its
// prompt line: P01-P11 in slots 1-11, then thirteen points a screen, so that
// Pn stands in slot n plus the prompts before it (P12 in 13, P76 in 81).
int WellFormedSlot(int point);

// What the unit's earlier reads showed.
struct UnitStructure {
    bool known = false;  // a good read has been seen
    PageStructure reference{};
    // A structure that differs from the reference but comes back read after
    // read is the unit's own: after kRepeatsToAdopt identical reads it is
    // taken as the reference.
    PageStructure candidate{};
    int candidateRepeats = 0;
};
constexpr int kRepeatsToAdopt = 3;

struct StructureCheck {
    bool moved = false;
    std::vector<int> slots;  // the slots whose line is not the line that belongs there
    std::string message;     // a moved read: which slots moved and how
};

// Checks the lines of one successful read (its labels) and learns from a
// good one: the slots of its point lines become the unit's reference. A
// point line missing, or a page whose length varies, is no move; a point
// in another slot than before, a slot holding another point, points out of
// order or twice, or a header not in slot 0 is.
StructureCheck CheckStructure(UnitStructure& unit, const SlotLabels& labels);

// Checks a successful read of the unit: when its lines moved, the record
// becomes `moved`, its values are cleared and its message says which slots
// moved. Other records are left alone.
void WithholdMovedValues(ReadRecord& record, UnitStructure& unit);

}  // namespace lumhost
