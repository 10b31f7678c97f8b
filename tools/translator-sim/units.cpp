/*
 * Builds the chiller units' power-up state and finds a unit by its address, searching in order the
 * vector that InitialUnits fills.
 */
#include "units.h"

namespace translator_sim {

std::vector<UnitState> InitialUnits(int count) {
    std::vector<UnitState> units;
    // Addresses stop at maxUnits, and a count of zero or less gives no units.
    for (int number = 1; number <= count && number <= maxUnits; ++number) {
        UnitState unit;
        unit.number = number;
        const int k = number - 1;
        unit.contacts[runContact] = number % 4 != 0;
        // A stopped unit keeps its chilled water pump running from the remote contact.
        unit.contacts[chwPumpContact] = number % 4 == 0;
        // Values repeat every eight units: unit 3 has k = 2, so its setpoints are 45.0 and 90.0.
        unit.setpoints[0] = 44.0 + 0.5 * (k % 8);
        unit.setpoints[1] = 100.0 - 5.0 * (k % 8);
        units.push_back(unit);
    }
    return units;
}

UnitState* FindUnit(std::vector<UnitState>& units, int number) {
    for (UnitState& unit : units) {
        if (unit.number == number) return &unit;
    }
    return nullptr;
}

}  // namespace translator_sim
