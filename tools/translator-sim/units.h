// The chiller units behind the translator: what a driver can change on them
// (remote relay contacts and two setpoints) and what follows from it.
#pragma once

#include <array>
#include <vector>

namespace translator_sim {

inline constexpr int contactCount = 9;    // remote relay contacts 0-8
inline constexpr int runContact = 1;      // contact 1 starts and stops the chiller
inline constexpr int chwPumpContact = 2;  // contact 2 runs the chilled water pump
inline constexpr int cdwPumpContact = 3;  // contact 3 runs the condenser water pump
inline constexpr int maxUnits = 64;

// Setpoints are shown with one decimal in six columns; the translator refuses
// values that do not fit.
inline constexpr double lowestSetpoint = -999.9;
inline constexpr double highestSetpoint = 9999.9;

struct UnitState {
    int number = 0;                             // 1-based unit address
    std::array<bool, contactCount> contacts{};  // true: relay energized, contact made
    std::array<double, 2> setpoints{};          // [0] leaving chilled water, F; [1] current limit, %FLA
};

// Units 1..count with their state at power-up. Every fourth unit stands
// still; the others run, and their values differ from unit to unit.
std::vector<UnitState> InitialUnits(int count);

// The unit with the given address, or nullptr.
UnitState* FindUnit(std::vector<UnitState>& units, int number);

}  // namespace translator_sim
