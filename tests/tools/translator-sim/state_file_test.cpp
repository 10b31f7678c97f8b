/*
 * Checks saving unit state (setpoints and contacts) to a TOML state file and loading it back. The
 * fixture makes a new temporary directory for each test and removes it afterwards, so each test
 * writes its own state.toml. LoadStateFile fills a vector already sized by InitialUnits, and that
 * size decides how many saved units are taken.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "state_file.h"

namespace translator_sim {
namespace {

class StateFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the name must be a writable array.
        char dir[] = "/tmp/translator_sim_state_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        tempDir = dir;
        path = tempDir + "/state.toml";
    }
    // Removes the directory with everything in it, whatever a test left behind.
    void TearDown() override { std::system(("rm -rf '" + tempDir + "'").c_str()); }

    std::string tempDir;
    std::string path;
};

TEST_F(StateFile, WhatIsSavedIsLoadedAtTheNextStart) {
    std::vector<UnitState> written = InitialUnits(3);
    written[1].setpoints = {45.55, 87.0};
    // runContact is an index into the contacts array.
    written[1].contacts[runContact] = false;
    written[2].contacts[8] = true;
    std::string error;
    ASSERT_TRUE(SaveStateFile(path, written, error)) << error;
    // access returns 0 when the file exists, so a nonzero result shows that no .tmp file is left
    // beside the target.
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0) << "the temporary file is renamed, not left behind";

    std::vector<UnitState> loaded = InitialUnits(3);
    ASSERT_TRUE(LoadStateFile(path, loaded, error)) << error;
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(loaded[i].setpoints, written[i].setpoints) << i;
        EXPECT_EQ(loaded[i].contacts, written[i].contacts) << i;
    }

    // Saved again over the old file; a smaller translator takes the units it has.
    written[0].setpoints[0] = 41.0;
    ASSERT_TRUE(SaveStateFile(path, written, error)) << error;
    // Loading the three saved units into two keeps the size at 2 and takes units 1 and 2.
    std::vector<UnitState> two = InitialUnits(2);
    ASSERT_TRUE(LoadStateFile(path, two, error)) << error;
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].setpoints[0], 41.0);
    EXPECT_EQ(two[1].setpoints[0], 45.55);
}

TEST_F(StateFile, AMissingFileStartsAsAtPowerUp) {
    std::vector<UnitState> units = InitialUnits(2);
    std::string error;
    // A missing file is not an error; the units keep their InitialUnits values.
    ASSERT_TRUE(LoadStateFile(path, units, error)) << error;
    EXPECT_EQ(units[0].setpoints, InitialUnits(2)[0].setpoints);
}

TEST_F(StateFile, ABadFileIsRefusedWithLineAndLeavesTheUnitsAlone) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Limits shown: two setpoints, nine contacts, unit numbers 1 to 64, known keys only. The last
    // case is a syntax error that follows a complete first unit.
    const Case cases[] = {
        {"[[unit]]\nnumber = 1\nsetpoints = [45.0]\n", "st.toml:3: 'setpoints' takes two numbers"},
        {"[[unit]]\nnumber = 1\nsetpoints = [45.0, 1e9]\n", "st.toml:3: a setpoint is a number"},
        {"[[unit]]\nnumber = 1\ncontacts = [true, false]\n", "st.toml:3: 'contacts' takes nine"},
        {"[[unit]]\nnumber = 99\n", "st.toml:2: 'number' takes a unit from 1 to 64"},
        {"[[unit]]\nnumber = 1\ncolour = 3\n", "st.toml:3: unknown key 'colour'"},
        {"[[unit]]\nnumber = 1\nsetpoints = [41.0, 90.0]\n[[unit]]\nnumber = 2\nsetpoints = [\n",
         "st.toml:"},  // a TOML error after a good unit: nothing is taken
    };
    for (const Case& c : cases) {
        std::vector<UnitState> units = InitialUnits(2);
        std::string error;
        EXPECT_FALSE(ParseStateText(c.text, "st.toml", units, error)) << c.text;
        EXPECT_EQ(error.compare(0, std::string(c.error).size(), c.error), 0) << error;
        // Unit 1 keeps its power-up setpoints after each refusal, even when its own table in the
        // text was valid.
        EXPECT_EQ(units[0].setpoints, InitialUnits(2)[0].setpoints);
    }
}

TEST_F(StateFile, ASaveThatCannotBeWrittenSaysSo) {
    std::string error;
    // The parent directories do not exist, so the write cannot open its file.
    EXPECT_FALSE(SaveStateFile(tempDir + "/no/such/dir/state.toml", InitialUnits(1), error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
}  // namespace translator_sim
