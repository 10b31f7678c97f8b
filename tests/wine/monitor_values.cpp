/*
 * Holds the fixed expectations for a block read of the simulator's unit 1, and two comparers that
 * turn differences into one problem string. RunningUnitOne pairs slots with their expected floats.
 * SlotsWithoutValue lists the slots that must keep the caller's fill value. CompareSlots and
 * CompareUntouched walk these lists against a block array, add one formatted entry for each
 * mismatch, and return empty when everything matches. Both tables are function-local statics,
 * built on the first call.
 */
#include "monitor_values.h"

#include <cstdio>

namespace wine_checks {

// Each value as the simulator's plant model gives it for unit 1; two-state
// points read 0 for ON or OPEN and 1 for OFF, MADE or CLOSED.
const std::vector<SlotValue>& RunningUnitOne() {
    // Slots follow the header's mapping, for example P13 lands at 13 + 1 = 14 and P75 at 75 + 5 =
    // 80.
    static const std::vector<SlotValue> values = {
        {1, 44.2f, "P01 leaving chilled water"},
        {2, 53.2f, "P02 return chilled water"},
        {4, 85.0f, "P04 entering condenser water"},
        {10, 38.0f, "P10 oil pressure"},
        {13, 70.0f, "P12 motor current"},
        {14, 280.0f, "P13 motor amps L1"},
        {17, 458.0f, "P16 line voltage"},
        {27, 0.0f, "P25 chilled water pump ON"},
        {31, 1.0f, "P29 flow switch MADE"},
        {41, 44.0f, "P38 chilled water setpoint"},
        {42, 100.0f, "P39 current limit setpoint"},
        {43, 0.0f, "P40 remote alarm reset OPEN"},
        {44, 1.0f, "P41 remote start/stop MADE"},
        {55, 8.5f, "P51 superheat"},
        {69, 95.0f, "P64 panel temperature"},
        {70, 78.4f, "P65 outside air"},
        {80, 2.0f, "P75 leak detector"},
    };
    return values;
}

const std::vector<int>& SlotsWithoutValue() {
    // 0 MONITOR UNIT, 12 and 68 page prompts, 23 P22 and 81 P76 (whole
    // numbers), 82 the closing line.
    static const std::vector<int> slots = {0, 12, 23, 68, 81, 82};
    return slots;
}

std::string CompareSlots(const float (&values)[LUM_VALUES_PER_BLOCK], const std::vector<SlotValue>& expected) {
    std::string problems;
    for (const SlotValue& slot : expected) {
        // Exact float equality: a value parsed to a different float than the literal here counts
        // as a mismatch.
        if (values[slot.slot] == slot.value) continue;
        char text[160];
        std::snprintf(text, sizeof text, "slot %d (%s): expected %g, got %g; ", slot.slot, slot.what,
                      static_cast<double>(slot.value), static_cast<double>(values[slot.slot]));
        problems += text;
    }
    return problems;
}

// Reports every listed slot that no longer equals `untouched`, the fill value the caller put in
// before the read.
std::string CompareUntouched(const float (&values)[LUM_VALUES_PER_BLOCK], float untouched) {
    std::string problems;
    for (const int slot : SlotsWithoutValue()) {
        if (values[slot] == untouched) continue;
        char text[120];
        std::snprintf(text, sizeof text, "slot %d: expected untouched %g, got %g; ", slot,
                      static_cast<double>(untouched), static_cast<double>(values[slot]));
        problems += text;
    }
    return problems;
}

}  // namespace wine_checks
