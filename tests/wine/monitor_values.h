// What the simulator's unit 1 shows in the 83 slots of a block read. Point Pn
// lands in slot n + (n>=12) + (n>=25) + (n>=38) + (n>=51) + (n>=64); slot 0
// (the MONITOR UNIT line), the page prompts, whole-number counts and the
// closing line carry no value and leave their slots alone.
#pragma once

#include <string>
#include <vector>

#include "vorev/lum.h"

namespace wine_checks {

struct SlotValue {
    int slot;
    float value;
    const char* what;
};

// Unit 1 as the simulator starts it: running, setpoints 44.0 F and 100 %FLA
// (the load stays at 70 %FLA).
const std::vector<SlotValue>& RunningUnitOne();
// Slots that no block read writes.
const std::vector<int>& SlotsWithoutValue();

// "slot N (what): expected E, got G; " for each slot that differs.
std::string CompareSlots(const float (&values)[LUM_VALUES_PER_BLOCK], const std::vector<SlotValue>& expected);
// The same for slots that must still hold `untouched`.
std::string CompareUntouched(const float (&values)[LUM_VALUES_PER_BLOCK], float untouched);

}  // namespace wine_checks
