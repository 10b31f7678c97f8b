// Whether a read's monitor lines stand in their slots: against a well-formed
// page for a unit's first read, against its earlier good reads after that.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "read_structure.h"

namespace lumhost {
namespace {

constexpr int kPoints = 76;

std::string PointLabel(int point, double value) {
    char label[64];
    std::snprintf(label, sizeof label, "P%02d LABEL OF POINT %d %.1f F", point, point, value);
    return label;
}

// The lines of a unit's monitor pages as the translator lays them out: the
// header, P01-P11, a prompt, then thirteen points and a prompt a page, the
// closing line in slot 82. `offset` changes every value.
std::vector<std::string> PageLines(double offset = 0.0) {
    std::vector<std::string> lines = {"MONITOR UNIT 01 12:00:00"};
    for (int point = 1; point <= kPoints; ++point) {
        lines.push_back(PointLabel(point, 40.0 + point + offset));
        if (point == 11 || (point > 11 && (point - 11) % 13 == 0)) lines.push_back("PRESS <enter>");
    }
    lines.back() = "END OF MONITOR DATA UNIT 01";  // page 5 ends without a prompt
    return lines;
}

// Lines decoded into slots as the driver does: line k into slot k, the rest
// of the lines fall off the end.
SlotLabels Slots(const std::vector<std::string>& lines) {
    SlotLabels labels;
    for (std::size_t slot = 0; slot < labels.size() && slot < lines.size(); ++slot) labels[slot] = lines[slot];
    return labels;
}

TEST(ReadStructure, WellFormedPageHasEachPointInItsSlot) {
    const SlotLabels labels = Slots(PageLines());
    EXPECT_EQ(labels[0], "MONITOR UNIT 01 12:00:00");
    EXPECT_EQ(labels[12], "PRESS <enter>");
    EXPECT_EQ(labels[82], "END OF MONITOR DATA UNIT 01");
    for (int point = 1; point <= kPoints; ++point) {
        EXPECT_EQ(PointNumber(labels[static_cast<std::size_t>(WellFormedSlot(point))]), point) << point;
    }
}

// What happens to a read's lines, and whether the check must call it moved:
// once as a unit's first read (against a well-formed page), once after a
// good read of the unit.
struct Case {
    const char* name;
    std::vector<std::string> (*lines)();
    bool moved;
    std::vector<int> firstSlots;  // the first slots reported moved
};

std::vector<std::string> Healthy() { return PageLines(); }
std::vector<std::string> ValuesChanged() { return PageLines(3.5); }
std::vector<std::string> ShiftedUp() {
    // Stray bytes ahead of the list reply: the first screen's last line and
    // its prompt are gone, page 1 follows at once.
    std::vector<std::string> lines = PageLines();
    lines.erase(lines.begin() + 11, lines.begin() + 13);
    return lines;
}
std::vector<std::string> ShiftedDown() {
    // A carriage return in noise: one line more ahead of page 2.
    std::vector<std::string> lines = PageLines();
    lines.insert(lines.begin() + 27, "~~~~");
    return lines;
}
std::vector<std::string> TwoSwapped() {
    std::vector<std::string> lines = PageLines();
    std::swap(lines[20], lines[21]);
    return lines;
}
std::vector<std::string> PageTwice() {
    // Page 1 again where page 2 belongs: a late reply ahead of the fresh one.
    std::vector<std::string> lines = PageLines();
    for (int slot = 27; slot <= 39; ++slot)
        lines[static_cast<std::size_t>(slot)] = lines[static_cast<std::size_t>(slot - 14)];
    return lines;
}
std::vector<std::string> HeaderPushedOut() {
    std::vector<std::string> lines = PageLines();
    lines.insert(lines.begin(), "+++");
    return lines;
}
std::vector<std::string> VaryingPage() {
    // Pages whose length varies: lines bare or padded, an alarm line before
    // the closing line (pushing it out), one point line garbled by noise.
    std::vector<std::string> lines = PageLines(1.0);
    lines[static_cast<std::size_t>(WellFormedSlot(29))] = "P29 LABEL OF POINT 29 70";
    lines[static_cast<std::size_t>(WellFormedSlot(42))] = "P42 LABEL OF POINT 42 82.00 F";
    lines[static_cast<std::size_t>(WellFormedSlot(56))] = "X56 LABEL OF POINT 56 96.0 F";
    lines.insert(lines.end() - 1, "** ALARM: LOW WATER TEMP **");
    return lines;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"healthy", Healthy, false, {}},
        {"a value changing but not moving", ValuesChanged, false, {}},
        {"a varying-length page", VaryingPage, false, {}},
        {"a page shifted up", ShiftedUp, true, {11, 12, 13}},
        {"a page shifted down", ShiftedDown, true, {28, 29, 30}},
        {"two lines swapped", TwoSwapped, true, {21}},
        {"a page twice", PageTwice, true, {27}},
        {"the header pushed out", HeaderPushedOut, true, {0}},
    };
    return cases;
}

void ExpectCheck(const Case& c, const StructureCheck& check, const char* when) {
    EXPECT_EQ(check.moved, c.moved) << c.name << " " << when << ": " << check.message;
    if (!c.moved) return;
    ASSERT_GE(check.slots.size(), c.firstSlots.size()) << c.name << " " << when;
    for (std::size_t i = 0; i < c.firstSlots.size(); ++i) {
        EXPECT_EQ(check.slots[i], c.firstSlots[i]) << c.name << " " << when << ": " << check.message;
    }
    EXPECT_NE(check.message.find("monitor lines moved in slot"), std::string::npos) << check.message;
}

TEST(ReadStructure, FirstReadAgainstAWellFormedPage) {
    for (const Case& c : Cases()) {
        UnitStructure unit;
        ExpectCheck(c, CheckStructure(unit, Slots(c.lines())), "as a first read");
        EXPECT_EQ(unit.known, !c.moved) << c.name;
    }
}

TEST(ReadStructure, LaterReadAgainstTheUnitsGoodReads) {
    for (const Case& c : Cases()) {
        UnitStructure unit;
        ASSERT_FALSE(CheckStructure(unit, Slots(PageLines())).moved);
        ExpectCheck(c, CheckStructure(unit, Slots(c.lines())), "after a good read");
        // A moved read teaches nothing: the next healthy read is fine.
        EXPECT_FALSE(CheckStructure(unit, Slots(PageLines(2.0))).moved) << c.name;
    }
}

TEST(ReadStructure, MessageNamesTheMovedSlotsAndWhereTheLineBelongs) {
    UnitStructure unit;
    ASSERT_FALSE(CheckStructure(unit, Slots(PageLines())).moved);
    const StructureCheck check = CheckStructure(unit, Slots(ShiftedUp()));
    EXPECT_EQ(check.message,
              "monitor lines moved in slots 11-23, 25-37, 39-51, 53-65, 67-79 (P12 in slot 11, which earlier reads "
              "have in slot 13): "
              "values withheld");
}

TEST(ReadStructure, AMovedPointNotSeenBeforeInAKnownSlotIsMoved) {
    // Learned from a read whose P20 was garbled: P20's slot is not known, but
    // slot 22 holds P21, so P20 there is out of place.
    std::vector<std::string> garbled = PageLines();
    garbled[21] = "X20 NOISE";
    UnitStructure unit;
    ASSERT_FALSE(CheckStructure(unit, Slots(garbled)).moved);
    std::vector<std::string> shifted = PageLines();
    shifted[21] = "~";
    shifted[22] = PointLabel(20, 60.0);
    const StructureCheck check = CheckStructure(unit, Slots(shifted));
    EXPECT_TRUE(check.moved);
    EXPECT_EQ(check.slots, std::vector<int>{22});
    EXPECT_NE(check.message.find("P20 in slot 22, where earlier reads have P21"), std::string::npos) << check.message;
}

TEST(ReadStructure, AUnitWithALayoutOfItsOwnIsLearnedAfterRepeatedReads) {
    // Every page one line shorter than the usual layout, read after read.
    std::vector<std::string> own = PageLines();
    own.erase(own.begin() + 12);
    UnitStructure unit;
    for (int read = 1; read < kRepeatsToAdopt; ++read) EXPECT_TRUE(CheckStructure(unit, Slots(own)).moved) << read;
    EXPECT_FALSE(CheckStructure(unit, Slots(own)).moved);
    EXPECT_FALSE(CheckStructure(unit, Slots(own)).moved);
    // From then on the usual layout is the one that moved.
    EXPECT_TRUE(CheckStructure(unit, Slots(PageLines())).moved);
}

TEST(ReadStructure, DifferentMovesInARowAreNotLearned) {
    UnitStructure unit;
    ASSERT_FALSE(CheckStructure(unit, Slots(PageLines())).moved);
    for (int read = 0; read < 2 * kRepeatsToAdopt; ++read) {
        EXPECT_TRUE(CheckStructure(unit, Slots(read % 2 == 0 ? ShiftedUp() : ShiftedDown())).moved) << read;
    }
    EXPECT_FALSE(CheckStructure(unit, Slots(PageLines())).moved);
}

TEST(ReadStructure, MovedRecordLosesItsValues) {
    UnitStructure unit;
    ReadRecord record;
    record.address = "M101";
    record.outcome = Outcome::kOk;
    record.labels = Slots(ShiftedUp());
    record.values.fill(1.5f);
    WithholdMovedValues(record, unit);
    EXPECT_EQ(record.outcome, Outcome::kMoved);
    EXPECT_EQ(record.result, 0);  // the driver's result stays what it was
    for (float value : record.values) EXPECT_TRUE(std::isnan(value));
    EXPECT_EQ(record.message.rfind("reading M101: monitor lines moved in slots 11-", 0), 0u) << record.message;
    EXPECT_EQ(JsonLine(record).find("\"values\":null"), JsonLine(record).find("\"values\""));
    EXPECT_NE(JsonLine(record).find("\"status\":\"moved\""), std::string::npos);

    // A failed read is left as it is.
    ReadRecord failed;
    failed.outcome = Outcome::kLineFailure;
    failed.message = "no answer";
    failed.labels = Slots(ShiftedUp());
    WithholdMovedValues(failed, unit);
    EXPECT_EQ(failed.outcome, Outcome::kLineFailure);
    EXPECT_EQ(failed.message, "no answer");
}

TEST(ReadStructure, MovedIsItsOwnStatusWithTheExitOfAFailedRead) {
    EXPECT_STREQ(OutcomeName(Outcome::kMoved), "moved");
    EXPECT_EQ(ExitCodeFor(Outcome::kMoved), ExitCodeFor(Outcome::kLineFailure));
}

}  // namespace
}  // namespace lumhost
