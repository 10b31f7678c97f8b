/*
 * Turns a block read's slot labels into point numbers and decides whether lines sit in other slots
 * than they belong in. CheckStructure first rejects a read that is not a page at all, then
 * compares it with the unit's reference, or with the well-formed layout while no good read is
 * known. A differing layout that repeats kRepeatsToAdopt times in a row becomes the reference;
 * each accepted read is merged into it.
 */
#include "read_structure.h"

#include <cstddef>
#include <cstdio>
#include <utility>

namespace lumhost {
namespace {

constexpr int kNoPoint = -1;
constexpr int kFirstScreenPoints = 11;
constexpr int kPointsPerPage = 13;
constexpr const char* kHeader = "MONITOR UNIT";

constexpr int kSlots = static_cast<int>(LUM_VALUES_PER_BLOCK);

PageStructure WellFormedPage() {
    PageStructure page;
    page.fill(kNoPoint);
    // Walks points upward until WellFormedSlot passes the last slot; slots no point reaches (slot
    // 0 and each prompt slot) stay kNoPoint.
    for (int point = 1;; ++point) {
        const int slot = WellFormedSlot(point);
        if (slot >= kSlots) break;
        page[static_cast<std::size_t>(slot)] = point;
    }
    return page;
}

// Linear search: the first slot holding `point`, or -1 when none does.
int SlotOf(const PageStructure& structure, int point) {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (structure[static_cast<std::size_t>(slot)] == point) return slot;
    }
    return -1;
}

// "P07", "P38": as the monitor line names its point.
std::string PointName(int point) {
    char name[16];
    std::snprintf(name, sizeof name, "P%02d", point);
    return name;
}

// "12", "12-80", "3, 5, 12-80".
std::string SlotList(const std::vector<int>& slots) {
    std::string text;
    for (std::size_t i = 0; i < slots.size();) {
        // Extends the run while slots rise by one, so [3, 5, 12, 13, 14] gives "3, 5, 12-14".
        std::size_t last = i;
        while (last + 1 < slots.size() && slots[last + 1] == slots[last] + 1) ++last;
        if (!text.empty()) text += ", ";
        text += std::to_string(slots[i]);
        if (last > i) text += "-" + std::to_string(slots[last]);
        i = last + 1;
    }
    return text;
}

// The slots where the read is not a page at all: the header elsewhere than
// in slot 0, points out of order or twice. Empty text when it is a page.
std::string PageFault(const PageStructure& structure, const SlotLabels& labels, std::vector<int>& slots) {
    std::string fault;
    if (labels[0].find(kHeader) == std::string::npos) {
        slots.push_back(0);
        fault = std::string("slot 0 holds no \"") + kHeader + "\" line";
    }
    int previous = kNoPoint;
    int previousSlot = -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        const int point = structure[static_cast<std::size_t>(slot)];
        if (point == kNoPoint) continue;
        // Not rising covers both a point out of order and one seen twice; every offending slot is
        // listed, but only the first is described.
        if (point <= previous) {
            slots.push_back(slot);
            if (fault.empty()) {
                fault = PointName(point) + " in slot " + std::to_string(slot) + " comes after " + PointName(previous) +
                        " in slot " + std::to_string(previousSlot);
            }
        }
        previous = point;
        previousSlot = slot;
    }
    return fault;
}

// The slots whose point is not where `reference` has it. `complete`: the
// reference knows every point's slot, so a point it lacks is out of place.
std::string Moves(const PageStructure& structure, const PageStructure& reference, bool complete, const char* where,
                  std::vector<int>& slots) {
    std::string first;
    for (int slot = 0; slot < kSlots; ++slot) {
        const int point = structure[static_cast<std::size_t>(slot)];
        if (point == kNoPoint) continue;
        const int belongs = SlotOf(reference, point);
        const int held = reference[static_cast<std::size_t>(slot)];
        // A point the reference puts elsewhere has moved; a point the reference lacks has moved
        // only when the reference holds another point in this slot, or when the reference is
        // complete.
        const bool moved = belongs >= 0 ? belongs != slot : (held != kNoPoint || complete);
        if (!moved) continue;
        slots.push_back(slot);
        if (!first.empty()) continue;
        first = PointName(point) + " in slot " + std::to_string(slot);
        if (belongs >= 0) {
            first += ", which " + std::string(where) + " in slot " + std::to_string(belongs);
        } else if (held != kNoPoint) {
            first += ", where " + std::string(where) + " " + PointName(held);
        } else {
            first += ", beyond the last slot of a well-formed page";
        }
    }
    return first;
}

StructureCheck Moved(std::vector<int> slots, const std::string& first) {
    StructureCheck check;
    check.moved = true;
    check.slots = std::move(slots);
    check.message = "monitor lines moved in slot" + std::string(check.slots.size() == 1 ? " " : "s ") +
                    SlotList(check.slots) + " (" + first + "): values withheld";
    return check;
}

}  // namespace

int WellFormedSlot(int point) {
    if (point <= kFirstScreenPoints) return point;
    // Each prompt before the point adds one slot: P12 gives 12+1+0 = 13, P24 gives 24+1+12/13 =
    // 25, P25 gives 25+1+13/13 = 27 (slot 26 is a prompt), P76 gives 76+1+64/13 = 81.
    return point + 1 + (point - kFirstScreenPoints - 1) / kPointsPerPage;
}

PageStructure StructureOf(const SlotLabels& labels) {
    PageStructure structure;
    for (std::size_t slot = 0; slot < labels.size(); ++slot) structure[slot] = PointNumber(labels[slot]);
    return structure;
}

StructureCheck CheckStructure(UnitStructure& unit, const SlotLabels& labels) {
    const PageStructure structure = StructureOf(labels);
    std::vector<int> slots;
    const std::string fault = PageFault(structure, labels, slots);
    // A read that is not a page is withheld at once and changes neither the candidate nor the
    // reference.
    if (!fault.empty()) return Moved(slots, fault);

    // Against earlier reads a point the reference lacks in an empty slot is no move, so a page of
    // other length passes; against the well-formed layout a point beyond it is a move.
    const std::string first = unit.known ? Moves(structure, unit.reference, false, "earlier reads have", slots)
                                         : Moves(structure, WellFormedPage(), true, "a well-formed page has", slots);
    if (!first.empty()) {
        // The count grows only while the same differing structure comes back; any other structure,
        // or a good read in between (which zeroes the count), starts it again at one.
        if (unit.candidateRepeats > 0 && unit.candidate == structure) {
            ++unit.candidateRepeats;
        } else {
            unit.candidate = structure;
            unit.candidateRepeats = 1;
        }
        // With kRepeatsToAdopt 3, the first two identical differing reads are withheld and the
        // third clears the reference and is merged as the new one.
        if (unit.candidateRepeats < kRepeatsToAdopt) return Moved(slots, first);
        // The unit's pages are laid out so, read after read: they are its own.
        unit.reference.fill(kNoPoint);
    }
    // The reference starts zero-filled, so the first good read fills it with kNoPoint before
    // merging; otherwise untouched slots would read as point 0.
    if (!unit.known) unit.reference.fill(kNoPoint);
    unit.known = true;
    unit.candidateRepeats = 0;
    // Merges rather than replaces: slots empty in this read keep what earlier reads placed there.
    for (std::size_t slot = 0; slot < structure.size(); ++slot) {
        if (structure[slot] != kNoPoint) unit.reference[slot] = structure[slot];
    }
    return StructureCheck();
}

void WithholdMovedValues(ReadRecord& record, UnitStructure& unit) {
    // Only a successful read carries labels worth checking; refused and failed records pass
    // untouched.
    if (record.outcome != Outcome::kOk) return;
    const StructureCheck check = CheckStructure(unit, record.labels);
    if (!check.moved) return;
    record.outcome = Outcome::kMoved;
    record.message = "reading " + record.address + ": " + check.message;
    ClearValues(record);
}

}  // namespace lumhost
