#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "monitor.h"
#include "monitor_reader.h"

namespace translator_sim {
namespace {

using translator_sim_test::DecodeMonitorText;
using translator_sim_test::Join;
using translator_sim_test::SlotOfPoint;
using translator_sim_test::Slots;

const TimeOfDay noon{12, 0, 0};

UnitState Unit(int number) { return InitialUnits(number).back(); }

// What a reader must find in a point's slot.
std::optional<float> Expected(const MonitorPoint& point) {
    switch (point.show) {
        case PointShow::measured: {
            char shown[32];
            std::snprintf(shown, sizeof shown, "%.1f", point.value);
            return static_cast<float>(std::strtod(shown, nullptr));
        }
        case PointShow::twoState: return (point.word == "ON" || point.word == "OPEN") ? 0.0f : 1.0f;
        case PointShow::count:
        case PointShow::text: return std::nullopt;
    }
    return std::nullopt;
}

// Units with unusual states: stopped, pumps forced, extreme setpoints.
std::vector<UnitState> VariedUnits() {
    std::vector<UnitState> units = InitialUnits(maxUnits);
    UnitState extremeLow = units[0];
    extremeLow.setpoints = {lowestSetpoint, lowestSetpoint};
    UnitState extremeHigh = units[1];
    extremeHigh.setpoints = {highestSetpoint, highestSetpoint};
    UnitState allMade = units[2];
    allMade.contacts.fill(true);
    UnitState allOpen = units[3];
    allOpen.contacts.fill(false);
    units.insert(units.end(), {extremeLow, extremeHigh, allMade, allOpen});
    return units;
}

// A reader stops at the first end mark, so each page holds exactly one, at
// its end; and a driver collects at most 2999 characters of monitor text.
void ExpectPagesADriverReads(const std::vector<std::string>& screens) {
    ASSERT_EQ(screens.size(), 6u);
    EXPECT_EQ(screens[0].size(), 430u);
    EXPECT_NE(screens[0].find("MONITOR UNIT"), std::string::npos);
    for (std::size_t page = 1; page <= 5; ++page) {
        const std::string& text = screens[page];
        const std::size_t enter = text.find("<enter>");
        const std::size_t star = text.find("\r*");
        if (page < 5) {
            EXPECT_EQ(enter, text.size() - 7) << page;
            EXPECT_EQ(star, std::string::npos) << page;
        } else {
            EXPECT_EQ(enter, std::string::npos);
            EXPECT_EQ(star, text.size() - 2);
        }
    }
    const std::string collected = Join(screens);
    EXPECT_EQ(collected.find('\0'), std::string::npos);
    EXPECT_LT(collected.size(), 3000u);
}

TEST(MonitorScreens, ScreenLengthsAndEndMarksHoldForEveryUnitAndState) {
    for (const UnitState& unit : VariedUnits()) {
        SCOPED_TRACE(unit.number);
        ExpectPagesADriverReads(MonitorScreens(unit, noon));
    }
}

// Pages that change length from read to read: the same values in more or
// fewer characters, an alarm every other read; a driver reads them all the
// same way and finds the same value in every slot.
TEST(MonitorScreens, VaryingPagesChangeLengthButDecodeToTheSameSlots) {
    for (const UnitState& unit : VariedUnits()) {
        SCOPED_TRACE(unit.number);
        const std::vector<std::string> fixed = MonitorScreens(unit, noon);
        const Slots fixedSlots = DecodeMonitorText(Join(fixed));
        std::set<std::size_t> pageLengths[6];
        for (unsigned variant = 1; variant <= 6; ++variant) {
            SCOPED_TRACE(variant);
            const std::vector<std::string> screens = MonitorScreens(unit, noon, variant);
            ExpectPagesADriverReads(screens);
            EXPECT_EQ(screens[0], fixed[0]);
            EXPECT_EQ(DecodeMonitorText(Join(screens)), fixedSlots);
            const bool alarm = screens[5].find("ALARM  HIGH CONDENSER PRESSURE") != std::string::npos;
            EXPECT_EQ(alarm, variant % 2 == 1);
            EXPECT_EQ(screens[2].find("P37 ACTIVE ALARM     HI COND PRS") != std::string::npos, alarm);
            for (std::size_t page = 1; page <= 5; ++page) pageLengths[page].insert(screens[page].size());
        }
        for (std::size_t page = 1; page <= 5; ++page) EXPECT_GE(pageLengths[page].size(), 2u) << "page " << page;
    }
}

TEST(MonitorScreens, EveryLineIs32CharactersWide) {
    for (const UnitState& unit : VariedUnits()) {
        for (const MonitorPoint& point : MonitorPoints(unit)) {
            EXPECT_EQ(MonitorLine(point).size(), monitorLineWidth) << point.number;
        }
    }
}

// Fills all 83 slots: every point lands in its slot with the value it shows,
// and no label hides a state word or a decimal point.
TEST(MonitorScreens, EveryPointDecodesIntoItsSlot) {
    for (const UnitState& unit : VariedUnits()) {
        SCOPED_TRACE(unit.number);
        const Slots slots = DecodeMonitorText(Join(MonitorScreens(unit, noon)));
        const std::vector<MonitorPoint> points = MonitorPoints(unit);
        ASSERT_EQ(points.size(), 76u);
        std::set<int> pointSlots;
        for (const MonitorPoint& point : points) {
            const int slot = SlotOfPoint(point.number);
            pointSlots.insert(slot);
            EXPECT_EQ(slots[static_cast<std::size_t>(slot)], Expected(point))
                << "P" << point.number << " " << point.label;
        }
        // The MONITOR UNIT line, the five prompts and the closing line hold no value.
        for (int slot : {0, 12, 26, 40, 54, 68, 82}) {
            EXPECT_EQ(pointSlots.count(slot), 0u);
            EXPECT_FALSE(slots[static_cast<std::size_t>(slot)].has_value()) << slot;
        }
    }
}

// Unit 1 as it starts: a sample of slots and what they hold.
TEST(MonitorScreens, UnitOneFillsTheKnownSlots) {
    const Slots slots = DecodeMonitorText(Join(MonitorScreens(Unit(1), noon)));
    struct SlotValue {
        int slot;
        float value;
    };
    const SlotValue known[] = {
        {1, 44.2f}, {2, 53.2f},  {4, 85.0f},   {13, 70.0f},   {27, 0.0f},   {29, 0.0f}, {31, 1.0f},
        {33, 0.0f}, {36, 1.0f},  {37, 0.0f},   {41, 44.0f},   {42, 100.0f}, {43, 0.0f}, {44, 1.0f},
        {45, 0.0f}, {52, 33.0f}, {53, 180.0f}, {71, 1000.0f}, {75, 1.0f},   {76, 1.0f}, {80, 2.0f},
    };
    for (const SlotValue& k : known) {
        ASSERT_TRUE(slots[static_cast<std::size_t>(k.slot)].has_value()) << k.slot;
        EXPECT_FLOAT_EQ(*slots[static_cast<std::size_t>(k.slot)], k.value) << k.slot;
    }
    for (int empty : {0, 12, 23, 24, 25, 26, 38, 39, 40, 54, 68, 77, 78, 79, 81, 82}) {
        EXPECT_FALSE(slots[static_cast<std::size_t>(empty)].has_value()) << empty;
    }
}

TEST(MonitorScreens, UnitsShowDifferentValues) {
    std::vector<Slots> decoded;
    for (int number = 1; number <= 4; ++number) {
        decoded.push_back(DecodeMonitorText(Join(MonitorScreens(Unit(number), noon))));
    }
    for (std::size_t a = 0; a < decoded.size(); ++a) {
        for (std::size_t b = a + 1; b < decoded.size(); ++b) {
            EXPECT_NE(decoded[a][1], decoded[b][1]) << a + 1 << " and " << b + 1;    // LVG CHW TEMP
            EXPECT_NE(decoded[a][41], decoded[b][41]) << a + 1 << " and " << b + 1;  // LCHW SETPOINT
        }
    }
    // Unit 4 stands still: compressor OFF (1), no motor current, RMT CHW PUMP made.
    EXPECT_EQ(decoded[3][static_cast<std::size_t>(SlotOfPoint(27))], 1.0f);
    EXPECT_EQ(decoded[3][static_cast<std::size_t>(SlotOfPoint(12))], 0.0f);
    EXPECT_EQ(decoded[3][static_cast<std::size_t>(SlotOfPoint(42))], 1.0f);
}

TEST(MonitorScreens, FirstScreenShowsUnitAndTime) {
    const std::string first = MonitorScreens(Unit(3), TimeOfDay{9, 5, 7}).front();
    EXPECT_EQ(first.substr(0, 36), "\n\rMONITOR UNIT 03         09:05:07\n\r");
}

}  // namespace
}  // namespace translator_sim
