/*
 * Builds a source for each unit and point that a scenario's recipes name, and works out what each
 * source shows at a given second of the run. MakePointSources picks one recipe per unit and point
 * and gives the source its own random stream, derived from the seed and from unit * 1000 + point.
 * ApplyPointSources then overwrites the matching entries of a unit's monitor points, using
 * GeneratedNumber or GeneratedFirstWord according to how the page shows each point. Random walks
 * keep their state in the source (walkValue, walkSeconds), so a walk only advances when it is
 * asked for a later second.
 */
#include "generators.h"

#include <algorithm>
#include <cmath>

namespace translator_sim {
namespace {

constexpr double pi = 3.14159265358979323846;
// A driver that reads once a day still gets a bounded amount of work: a walk
// catches up at most this many seconds at once.
constexpr long maxWalkCatchUp = 100000;

// Folds a value that left [min, max] back in, as a walk bouncing off its bounds.
double Reflect(double value, double min, double max) {
    // Mirrors an overshoot back inside the bounds, and the clamp catches a step wider than the
    // range. With min 0 and max 10: 12 becomes 8 and -3 becomes 3. 25 becomes -5, then 5. 35
    // becomes -15, then 15, and the clamp brings it to 10.
    if (value > max) value = max - (value - max);
    if (value < min) value = min + (min - value);
    return std::clamp(value, min, max);
}

// A walk starts at the recipe's value only when that value lies within [min, max]. Otherwise it
// starts at the midpoint: min 40, max 60, value 0 starts at 50.
double StartOfWalk(const PointRecipe& recipe) {
    return recipe.value >= recipe.min && recipe.value <= recipe.max ? recipe.value : (recipe.min + recipe.max) / 2.0;
}

// A recipe whose unit is 0 matches the point on every unit.
bool SameTarget(const PointRecipe& recipe, int unit, int point) {
    return recipe.point == point && (recipe.unit == 0 || recipe.unit == unit);
}

}  // namespace

std::vector<PointSource> MakePointSources(const std::vector<PointRecipe>& recipes, const std::vector<int>& units,
                                          std::uint64_t seed) {
    std::vector<PointSource> sources;
    for (const int unit : units) {
        for (int point = 1; point <= monitorPointCount; ++point) {
            const PointRecipe* chosen = nullptr;
            for (const PointRecipe& recipe : recipes) {
                if (!SameTarget(recipe, unit, point)) continue;
                // The first all-units recipe is taken unless a unit-specific one turns up, and
                // every later unit-specific recipe replaces the one held. The result is the last
                // unit-specific recipe, or else the first all-units recipe.
                if (chosen == nullptr || recipe.unit != 0) chosen = &recipe;
            }
            if (chosen == nullptr) continue;
            PointSource source;
            source.recipe = *chosen;
            source.unit = unit;
            // Point numbers stay below 1000, so each unit and point pair gets its own stream id,
            // and adding or removing one source leaves the others' draws unchanged.
            source.random =
                MakeRandom(seed, static_cast<std::uint64_t>(unit) * 1000u + static_cast<std::uint64_t>(point));
            source.walkValue = StartOfWalk(*chosen);
            sources.push_back(source);
        }
    }
    return sources;
}

double GeneratedNumber(PointSource& source, double seconds) {
    const PointRecipe& recipe = source.recipe;
    seconds = std::max(seconds, 0.0);
    switch (recipe.type) {
        case GeneratorType::constant: return recipe.value;
        case GeneratorType::ramp: {
            // The ramp climbs from min toward max and drops back at each period. With a 60 s
            // period, second 90 gives phase 0.5, which is the midpoint.
            const double phase = std::fmod(seconds, recipe.periodSeconds) / recipe.periodSeconds;
            return recipe.min + (recipe.max - recipe.min) * phase;
        }
        case GeneratorType::sine: {
            const double middle = (recipe.min + recipe.max) / 2.0;
            const double amplitude = (recipe.max - recipe.min) / 2.0;
            // The sine is at the middle at second 0 and reaches max a quarter period later.
            return middle + amplitude * std::sin(2.0 * pi * seconds / recipe.periodSeconds);
        }
        case GeneratorType::randomWalk: {
            // The cap at 1e12 keeps the conversion to long in range; only whole seconds count as
            // steps.
            const auto due = static_cast<long>(std::min(seconds, 1e12));
            // A negative difference (an earlier second than already walked) makes no steps and
            // returns the current value. A large gap is cut to maxWalkCatchUp steps, and the
            // skipped seconds are dropped rather than owed. From walkSeconds 0, asking for second
            // 250000 takes 100000 steps and leaves walkSeconds at 250000.
            const long steps = std::min(due - source.walkSeconds, maxWalkCatchUp);
            for (long i = 0; i < steps; ++i) {
                // A draw u becomes 2u - 1, so a draw between 0 and 1 gives a change between -step
                // and +step.
                const double change = recipe.step * (2.0 * NextUnit(source.random) - 1.0);
                source.walkValue = Reflect(source.walkValue + change, recipe.min, recipe.max);
            }
            source.walkSeconds = std::max(source.walkSeconds, due);
            return source.walkValue;
        }
        // A toggle has no number to give, so it falls through to the recipe's value.
        case GeneratorType::toggle: break;
    }
    return recipe.value;
}

bool GeneratedFirstWord(const PointSource& source, double seconds) {
    if (source.recipe.type != GeneratorType::toggle) return true;
    // periodSeconds here is the time from one word to the other. With a 30 s period, second 45
    // gives floor(1.5) = 1, which is odd, so the other word shows.
    const auto halfPeriods = static_cast<long long>(std::floor(std::max(seconds, 0.0) / source.recipe.periodSeconds));
    return halfPeriods % 2 == 0;
}

void ApplyPointSources(std::vector<PointSource>& sources, int unit, double seconds, std::vector<MonitorPoint>& points) {
    for (PointSource& source : sources) {
        if (source.unit != unit) continue;
        // Recipe point numbers start at 1. A source whose point lies beyond the unit's list is
        // skipped.
        const auto index = static_cast<std::size_t>(source.recipe.point - 1);
        if (index >= points.size()) continue;
        MonitorPoint& point = points[index];
        switch (point.show) {
            case PointShow::measured: {
                // One decimal, as the page shows it; a value that would show as -0.0 shows as 0.0.
                const double value = GeneratedNumber(source, seconds);
                // Rounds to one decimal place. Anything within 0.05 of zero becomes exactly 0.0,
                // so -0.04 does not show as -0.0.
                point.value = (value > -0.05 && value < 0.05) ? 0.0 : std::round(value * 10.0) / 10.0;
                break;
            }
            case PointShow::count: point.count = std::lround(GeneratedNumber(source, seconds)); break;
            case PointShow::twoState: {
                const std::string& first = source.recipe.word;
                // The other word is whichever of the point's two words the recipe did not name. A
                // pump point with ON/OFF and recipe word OFF toggles to ON. A recipe word that
                // matches neither word pairs with the set word.
                const std::string& other = first == point.setWord ? point.clearWord : point.setWord;
                point.word = GeneratedFirstWord(source, seconds) ? first : other;
                break;
            }
            // Text points keep the plant's description; no generator applies to them.
            case PointShow::text: break;
        }
    }
}

}  // namespace translator_sim
