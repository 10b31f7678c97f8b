// Monitor points whose values follow a generator of a scenario instead of
// the plant: constant, ramp, sine and random walk for numbers (bounded by a
// minimum and a maximum), constant and toggle for two-state points. The
// values are shown as the page shows the point (one decimal, a whole number,
// or one of its two words), so a driver decodes them as any other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "monitor.h"
#include "random.h"

namespace translator_sim {

enum class GeneratorType { constant, ramp, sine, randomWalk, toggle };

// One generator as a scenario gives it.
struct PointRecipe {
    GeneratorType type = GeneratorType::constant;
    int unit = 0;  // 0: every unit
    int point = 0;
    double min = 0.0;
    double max = 0.0;
    double value = 0.0;          // constant: the value; random walk: where it starts
    std::string word;            // two-state constant, toggle: the word shown first
    double periodSeconds = 0.0;  // ramp: min to max; sine: a whole wave; toggle: one word to the other
    double step = 0.0;           // random walk: the largest change in one second
    int line = 0;                // where the scenario gives it
};

// A generator at work on one point of one unit.
struct PointSource {
    PointRecipe recipe;
    int unit = 0;
    Random random;  // random walk draws
    double walkValue = 0.0;
    long walkSeconds = 0;  // whole seconds the walk has stepped through
};

// A source for every unit given and every recipe that names it; a recipe for
// one unit replaces a recipe for every unit on that unit's point.
std::vector<PointSource> MakePointSources(const std::vector<PointRecipe>& recipes, const std::vector<int>& units,
                                          std::uint64_t seed);

// The number a source shows at the given second of the run (measured and count points).
double GeneratedNumber(PointSource& source, double seconds);
// For two-state points: true when the source shows its first word at that second.
bool GeneratedFirstWord(const PointSource& source, double seconds);

// Replaces the unit's points that have a source with the source's value.
void ApplyPointSources(std::vector<PointSource>& sources, int unit, double seconds, std::vector<MonitorPoint>& points);

}  // namespace translator_sim
