// What a driver wrote (setpoints, relay contacts), kept across runs in a
// TOML file:
//
//   [[unit]]
//   number = 1
//   setpoints = [45.5, 100.0]
//   contacts = [false, true, false, false, false, false, false, false, false]
//
// The file is replaced as a whole (a temporary file beside it, then a
// rename), so that a crash never leaves half of one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "units.h"

namespace translator_sim {

// Sets the units the text names; units not on the translator are left out.
// On failure error holds path, line and reason, and units are unchanged.
bool ParseStateText(std::string_view text, const std::string& path, std::vector<UnitState>& units, std::string& error);
// A missing file is no error: the state starts as at power-up.
bool LoadStateFile(const std::string& path, std::vector<UnitState>& units, std::string& error);

std::string StateText(const std::vector<UnitState>& units);
bool SaveStateFile(const std::string& path, const std::vector<UnitState>& units, std::string& error);

}  // namespace translator_sim
