/*
 * Checks the loading of scenario files. These are TOML [[point]] tables, each naming a point, an
 * optional unit, a generator and that generator's keys, and they load into PointRecipe values.
 * ParseScenario takes the text, a file name used in error messages and a unit count (4 here) that
 * bounds 'unit'. LoadScenario reads a file and prefixes its errors with the path. Errors read
 * "file:line: reason", and the tests match only that prefix.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario.h"

namespace translator_sim {
namespace {

TEST(Scenario, TheExampleFileLoads) {
    std::vector<PointRecipe> recipes;
    std::string error;
    // The example scenario must load and show all five generator kinds.
    ASSERT_TRUE(LoadScenario(EXAMPLE_SCENARIO, 4, recipes, error)) << error;
    ASSERT_GE(recipes.size(), 5u);
    // Indexed by GeneratorType cast to int, so the check relies on five generator types numbered 0
    // to 4.
    bool kinds[5] = {};
    for (const PointRecipe& recipe : recipes) kinds[static_cast<int>(recipe.type)] = true;
    for (const bool seen : kinds) EXPECT_TRUE(seen) << "the example shows every generator";
}

TEST(Scenario, ReadsEveryGeneratorWithItsKeys) {
    const char* text = R"(
[[point]]
unit = 3
point = 2
generator = "random-walk"
min = 50
max = 58.5
step = 0.25

[[point]]
point = 71
generator = "toggle"
period = 30
start = "OFF"

[[point]]
point = 40
generator = "constant"
value = "MADE"
)";
    std::vector<PointRecipe> recipes;
    std::string error;
    ASSERT_TRUE(ParseScenario(text, "s.toml", 4, recipes, error)) << error;
    ASSERT_EQ(recipes.size(), 3u);
    EXPECT_EQ(recipes[0].type, GeneratorType::randomWalk);
    EXPECT_EQ(recipes[0].unit, 3);
    EXPECT_EQ(recipes[0].point, 2);
    EXPECT_EQ(recipes[0].min, 50.0);
    EXPECT_EQ(recipes[0].max, 58.5);
    EXPECT_EQ(recipes[0].step, 0.25);
    // A random walk starts at the midpoint of its range: (50 + 58.5) / 2 = 54.25.
    EXPECT_EQ(recipes[0].value, 54.25);  // starts in the middle
    EXPECT_EQ(recipes[0].line, 2);
    EXPECT_EQ(recipes[1].type, GeneratorType::toggle);
    // A point without 'unit' reads as unit 0, which the duplicate error below reports as "every
    // unit".
    EXPECT_EQ(recipes[1].unit, 0);
    EXPECT_EQ(recipes[1].word, "OFF");
    EXPECT_EQ(recipes[1].periodSeconds, 30.0);
    EXPECT_EQ(recipes[2].word, "MADE");
    // A file with no tables is accepted and leaves recipes empty.
    EXPECT_TRUE(ParseScenario("# nothing yet\n", "s.toml", 4, recipes, error)) << error;
    EXPECT_TRUE(recipes.empty());
}

TEST(Scenario, ABadFileIsRefusedWithFileLineAndReason) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[[point]]\npoint = 1\ngenerator = \"sine\"\nmin = 1\nmax = 2\nperiod = 3\n[[point\n",
         "s.toml:7: "},  // TOML syntax
        {"[[point]]\npoint = 77\ngenerator = \"constant\"\nvalue = 1\n",
         "s.toml:2: 'point' takes a whole number from 1 to 76"},
        {"[[point]]\nunit = 5\npoint = 1\ngenerator = \"constant\"\nvalue = 1\n",
         "s.toml:2: 'unit' takes a whole number from 1 to 4"},
        {"[[point]]\npoint = 1\ngenerator = \"square\"\n", "s.toml:3: unknown generator 'square'"},
        {"[[point]]\npoint = 1\ngenerator = \"sine\"\nmin = 1\nmax = 2\n", "s.toml:1: 'period' is missing"},
        {"[[point]]\npoint = 1\ngenerator = \"sine\"\nmin = 1\nmax = 2\nperod = 3\n",
         "s.toml:6: 'perod' is not a key of sine"},
        {"[[point]]\npoint = 1\ngenerator = \"ramp\"\nmin = 5\nmax = 2\nperiod = 3\n",
         "s.toml:5: 'max' must be above 'min'"},
        {"[[point]]\npoint = 1\ngenerator = \"ramp\"\nmin = 5\nmax = 20000\nperiod = 3\n",
         "s.toml:5: P01 shows max from -999.9 to 9999.9"},
        {"[[point]]\npoint = 22\ngenerator = \"constant\"\nvalue = -1\n", "s.toml:4: P22 shows value from 0 to 999999"},
        {"[[point]]\npoint = 1\ngenerator = \"sine\"\nmin = 1\nmax = 2\nperiod = 0\n",
         "s.toml:6: 'period' takes seconds above 0"},
        {"[[point]]\npoint = 1\ngenerator = \"random-walk\"\nmin = 1\nmax = 2\nstep = 5\n",
         "s.toml:6: 'step' must be above 0 and at most max - min"},
        {"[[point]]\npoint = 1\ngenerator = \"constant\"\nvalue = \"45\"\n", "s.toml:4: 'value' takes a number"},
        {"[[point]]\npoint = 1\ngenerator = \"toggle\"\nperiod = 5\n", "s.toml:3: toggle is for two-state points"},
        {"[[point]]\npoint = 25\ngenerator = \"sine\"\nmin = 1\nmax = 2\nperiod = 3\n",
         "s.toml:3: P25 shows 'ON' or 'OFF': it takes constant or toggle"},
        {"[[point]]\npoint = 25\ngenerator = \"constant\"\nvalue = \"MADE\"\n", "s.toml:4: P25 shows 'ON' or 'OFF'"},
        {"[[point]]\npoint = 24\ngenerator = \"constant\"\nvalue = 1\n", "s.toml:2: P24 (CHILLER STATUS) shows a text"},
        {"[[point]]\npoint = 1\ngenerator = \"constant\"\nvalue = 1\n\n[[point]]\npoint = 1\ngenerator = \"constant\"\n"
         "value = 2\n",
         "s.toml:6: P01 of every unit already has a generator (line 1)"},
        {"seed = 4\n", "s.toml:1: unknown key 'seed'"},
        {"point = 3\n", "s.toml:1: 'point' must be tables: [[point]]"},
    };
    for (const Case& c : cases) {
        std::vector<PointRecipe> recipes;
        std::string error;
        EXPECT_FALSE(ParseScenario(c.text, "s.toml", 4, recipes, error)) << c.text;
        EXPECT_EQ(error.compare(0, std::string(c.error).size(), c.error), 0) << error;
    }
    std::vector<PointRecipe> recipes;
    std::string error;
    // 25 is the length of "/nonexistent/plant.toml: ", the path followed by ": ".
    EXPECT_FALSE(LoadScenario("/nonexistent/plant.toml", 4, recipes, error));
    EXPECT_EQ(error.compare(0, 25, "/nonexistent/plant.toml: "), 0) << error;
}

}  // namespace
}  // namespace translator_sim
