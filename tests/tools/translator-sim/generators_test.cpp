/*
 * Tests how point generators produce values and how those values reach the monitor pages.
 * GeneratedNumber and GeneratedFirstWord compute a point's value at a given second from its
 * PointRecipe shape: constant, ramp, sine, random walk or toggle. MakePointSources builds one
 * source per listed unit from the recipes and a seed, preferring a unit's own recipe.
 * ApplyPointSources writes the generated values into a unit's MonitorPoints, MonitorScreens
 * renders them, and the monitor reader decodes the text back into slots.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generators.h"
#include "monitor.h"
#include "monitor_reader.h"
#include "units.h"

namespace translator_sim {
namespace {

using translator_sim_test::DecodeMonitorText;
using translator_sim_test::Join;
using translator_sim_test::Slots;

// Sets only the fields every shape uses; value, step, word and unit are left to the caller.
PointRecipe Recipe(GeneratorType type, int point, double min, double max, double period) {
    PointRecipe recipe;
    recipe.type = type;
    recipe.point = point;
    recipe.min = min;
    recipe.max = max;
    recipe.periodSeconds = period;
    return recipe;
}

// One prompt line precedes each of points 12, 25, 38, 51 and 64, so for example P27 lands in slot
// 27 + 2 = 29. This matches SlotOfPoint in the reader.
std::size_t SlotOf(int point) {
    return static_cast<std::size_t>(point + (point >= 12) + (point >= 25) + (point >= 38) + (point >= 51) +
                                    (point >= 64));
}

TEST(Generators, NumbersFollowTheirShapeWithinTheirBounds) {
    struct Case {
        PointRecipe recipe;
        double seconds;
        double expected;
    };
    PointRecipe constant = Recipe(GeneratorType::constant, 1, 0, 0, 0);
    constant.value = 47.5;
    // The ramp climbs from min to max over one period: at 50 of 100 s it is 40 + 10 x 0.5 = 45,
    // and at 150 s it is again 50 s into a period. The sine centres on 45 with amplitude 5, so it
    // peaks at 50 after a quarter period and bottoms at 40 after three quarters.
    const Case cases[] = {
        {constant, 0.0, 47.5},
        {constant, 12345.0, 47.5},
        {Recipe(GeneratorType::ramp, 1, 40.0, 50.0, 100.0), 0.0, 40.0},
        {Recipe(GeneratorType::ramp, 1, 40.0, 50.0, 100.0), 50.0, 45.0},
        {Recipe(GeneratorType::ramp, 1, 40.0, 50.0, 100.0), 150.0, 45.0},  // again from min after a period
        {Recipe(GeneratorType::sine, 1, 40.0, 50.0, 100.0), 0.0, 45.0},
        {Recipe(GeneratorType::sine, 1, 40.0, 50.0, 100.0), 25.0, 50.0},
        {Recipe(GeneratorType::sine, 1, 40.0, 50.0, 100.0), 75.0, 40.0},
        {Recipe(GeneratorType::sine, 1, 40.0, 50.0, 100.0), -5.0, 45.0},  // no time before the start
    };
    for (const Case& c : cases) {
        PointSource source;
        source.recipe = c.recipe;
        EXPECT_NEAR(GeneratedNumber(source, c.seconds), c.expected, 1e-9)
            << static_cast<int>(c.recipe.type) << " at " << c.seconds;
    }
    // A 13 s period sampled every 0.7 s hits many phases, and none may leave [min, max].
    for (const GeneratorType type : {GeneratorType::ramp, GeneratorType::sine}) {
        PointSource source;
        source.recipe = Recipe(type, 1, -3.0, 7.0, 13.0);
        for (double t = 0.0; t < 100.0; t += 0.7) {
            const double value = GeneratedNumber(source, t);
            EXPECT_GE(value, -3.0);
            EXPECT_LE(value, 7.0);
        }
    }
}

TEST(Generators, RandomWalkStaysInBoundsMovesAndRepeatsForItsSeed) {
    PointRecipe recipe = Recipe(GeneratorType::randomWalk, 2, 10.0, 12.0, 0.0);
    recipe.step = 0.5;
    recipe.value = 11.0;
    // Sources are built by MakePointSources so that the seed reaches the walk; samples are taken
    // every 7 s from 0 to 2000, 287 values.
    auto walk = [&recipe](std::uint64_t seed) {
        std::vector<PointSource> sources = MakePointSources({recipe}, {1}, seed);
        EXPECT_EQ(sources.size(), 1u);
        std::vector<double> values;
        for (int second = 0; second <= 2000; second += 7) values.push_back(GeneratedNumber(sources[0], second));
        return values;
    };
    const std::vector<double> first = walk(42);
    EXPECT_EQ(first.front(), 11.0);  // the start, before any second has passed
    double low = 12.0;
    double high = 10.0;
    for (const double value : first) {
        ASSERT_GE(value, 10.0);
        ASSERT_LE(value, 12.0);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    // A spread over 1.0 means the walk crossed more than half of its 2.0 range.
    EXPECT_GT(high - low, 1.0) << "the walk hardly moved";
    EXPECT_EQ(walk(42), first);
    EXPECT_NE(walk(43), first);
}

TEST(Generators, ToggleAlternatesFromItsFirstWord) {
    // With a 60 s period, the first word holds over [0, 60), the other word from 60 s, and the
    // first again from 120 s.
    PointRecipe recipe = Recipe(GeneratorType::toggle, 70, 0, 0, 60.0);
    PointSource source;
    source.recipe = recipe;
    EXPECT_TRUE(GeneratedFirstWord(source, 0.0));
    EXPECT_TRUE(GeneratedFirstWord(source, 59.9));
    EXPECT_FALSE(GeneratedFirstWord(source, 60.0));
    EXPECT_TRUE(GeneratedFirstWord(source, 120.0));
}

TEST(Generators, AUnitsOwnRecipeWinsOverOneForEveryUnit) {
    PointRecipe every = Recipe(GeneratorType::constant, 1, 0, 0, 0);
    every.value = 40.0;
    PointRecipe second = every;
    second.unit = 2;
    second.value = 42.0;
    // The recipe for unit 2 wins for that unit, and the recipe with no unit gives 40 to units 1
    // and 3; one source is made per listed unit.
    std::vector<PointSource> sources = MakePointSources({second, every}, {1, 2, 3}, 1);
    ASSERT_EQ(sources.size(), 3u);
    for (PointSource& source : sources) {
        EXPECT_EQ(GeneratedNumber(source, 0.0), source.unit == 2 ? 42.0 : 40.0) << source.unit;
    }
}

// The generated values reach the page in its own format, so that a reader of
// the page decodes them into their slots as any other value.
TEST(Generators, GeneratedValuesDecodeFromTheMonitorPages) {
    PointRecipe sine = Recipe(GeneratorType::sine, 1, 40.0, 50.0, 100.0);  // P01 at 25 s: 50.0
    PointRecipe negative = Recipe(GeneratorType::constant, 7, 0, 0, 0);
    negative.value = -12.34;                                                       // one decimal on the page: -12.3
    PointRecipe hours = Recipe(GeneratorType::ramp, 22, 15000.0, 15100.0, 100.0);  // 15025 at 25 s
    PointRecipe pump = Recipe(GeneratorType::toggle, 27, 0, 0, 20.0);              // COMPRESSOR
    pump.word = "OFF";                                                             // at 25 s: the other word, ON
    PointRecipe flow = Recipe(GeneratorType::constant, 29, 0, 0, 0);               // CHW FLOW SWITCH
    flow.word = "OPEN";

    UnitState unit = InitialUnits(1).front();
    std::vector<PointSource> sources = MakePointSources({sine, negative, hours, pump, flow}, {1}, 7);
    std::vector<MonitorPoint> points = MonitorPoints(unit);
    ApplyPointSources(sources, 1, 25.0, points);
    const std::vector<std::string> screens = MonitorScreens(1, points, TimeOfDay{12, 0, 0});
    // The first screen keeps its 430 characters with generators applied.
    ASSERT_EQ(screens.front().size(), 430u);
    const std::string text = Join(screens);
    // The hours ramp is printed as a whole number, 15000 + 100 x 25 / 100 = 15025.
    EXPECT_NE(text.find("P22 OPERATING HOURS   15025 HRS "), std::string::npos) << text;

    const Slots slots = DecodeMonitorText(text);
    ASSERT_TRUE(slots[SlotOf(1)].has_value());
    EXPECT_FLOAT_EQ(*slots[SlotOf(1)], 50.0f);
    EXPECT_FLOAT_EQ(*slots[SlotOf(7)], -12.3f);
    // At 25 s the 20 s toggle is in its second period and shows ON rather than its first word OFF;
    // the reader decodes both ON and OPEN as 0.
    EXPECT_FLOAT_EQ(*slots[SlotOf(27)], 0.0f);  // ON
    EXPECT_FLOAT_EQ(*slots[SlotOf(29)], 0.0f);  // OPEN
    // Points without a generator keep the plant's values.
    const Slots plain = DecodeMonitorText(Join(MonitorScreens(unit, TimeOfDay{12, 0, 0})));
    // P2 has no recipe, so its slot must equal the one decoded from the same unit rendered without
    // generators.
    EXPECT_EQ(slots[SlotOf(2)], plain[SlotOf(2)]);
}

}  // namespace
}  // namespace translator_sim
