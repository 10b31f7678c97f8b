// A scenario file: which monitor points follow a generator, in TOML.
//
//   [[point]]
//   unit = 2             # optional; without it, every unit
//   point = 1            # P01
//   generator = "sine"   # constant, ramp, sine, random-walk, toggle
//   min = 43.5
//   max = 46.5
//   period = 600         # seconds
//
// A bad file is refused as a whole, with its file, line and reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "generators.h"

namespace translator_sim {

// unitCount: the units on the translator (a scenario may not name others).
bool ParseScenario(std::string_view text, const std::string& path, int unitCount, std::vector<PointRecipe>& recipes,
                   std::string& error);
bool LoadScenario(const std::string& path, int unitCount, std::vector<PointRecipe>& recipes, std::string& error);

}  // namespace translator_sim
