// The station's init file as lumhost writes or keeps it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "init_file.h"

namespace lumhost {
namespace {

// Reads in binary mode so carriage returns reach the comparisons byte for byte, which the CRLF
// cases depend on.
std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each test gets its own temporary directory. TearDown removes the station 7 file and then the
// directory, so a test that leaves anything else there must remove it itself.
class InitFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/lumhost-init-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::remove((dir_ + "/vorEV07.int").c_str());
        rmdir(dir_.c_str());
    }
    std::string dir_;
};

// The station number is zero-padded to two digits and never cut, so 7 gives vorEV07.int and 65535
// keeps all five digits.
TEST(InitFileName, AtLeastTwoDigits) {
    EXPECT_EQ(InitFileName(0), "vorEV00.int");
    EXPECT_EQ(InitFileName(7), "vorEV07.int");
    EXPECT_EQ(InitFileName(123), "vorEV123.int");
    EXPECT_EQ(InitFileName(65535), "vorEV65535.int");
}

TEST_F(InitFileTest, WrittenKeptReplaced) {
    // The third argument is the kind to set, and -1 leaves the file as it stands: on an absent
    // file -1 creates nothing.
    const InitFile absent = PrepareInitFile(dir_, 7, -1);
    EXPECT_FALSE(absent.existed);
    EXPECT_FALSE(absent.written);
    EXPECT_EQ(absent.path, dir_ + "/vorEV07.int");

    // Setting 1 on an absent file writes a one-line file with that address.
    const InitFile written = PrepareInitFile(dir_, 7, 1);
    EXPECT_TRUE(written.written);
    EXPECT_EQ(Contents(written.path), "Plc Address = 1\n");

    // The same kind again finds the file already right and writes nothing.
    const InitFile kept = PrepareInitFile(dir_, 7, 1);
    EXPECT_TRUE(kept.existed);
    EXPECT_FALSE(kept.written);

    // A different kind rewrites the file, and -1 afterwards keeps it without error.
    const InitFile replaced = PrepareInitFile(dir_, 7, 0);
    EXPECT_TRUE(replaced.written);
    EXPECT_EQ(Contents(replaced.path), "Plc Address = 0\n");

    const InitFile asItStands = PrepareInitFile(dir_, 7, -1);
    EXPECT_TRUE(asItStands.existed);
    EXPECT_FALSE(asItStands.written);
    EXPECT_TRUE(asItStands.error.empty());
}

TEST_F(InitFileTest, UnwritableDirectoryIsAnError) {
    // A parent directory that does not exist makes the write fail; the error names the full file
    // path and then the system's message for ENOENT.
    const InitFile file = PrepareInitFile(dir_ + "/missing", 7, 1);
    EXPECT_FALSE(file.written);
    EXPECT_NE(file.error.find("cannot write " + dir_ + "/missing/vorEV07.int: "), std::string::npos) << file.error;
    EXPECT_NE(file.error.find(std::strerror(ENOENT)), std::string::npos) << file.error;
}

TEST_F(InitFileTest, AFileThatCannotBeReadIsNeverReplaced) {
    // A directory where the file should be: it cannot be read, so its Plc
    // Address cannot be set; used as it stands it is only warned about.
    const std::string path = dir_ + "/vorEV07.int";
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    // Setting a kind needs the old text, so the unreadable entry is reported as "cannot read" and
    // nothing is written in its place.
    const InitFile changed = PrepareInitFile(dir_, 7, 1);
    EXPECT_FALSE(changed.written);
    EXPECT_NE(changed.error.find("cannot read " + path + " to set its Plc Address: "), std::string::npos)
        << changed.error;
    // Used as it stands, the unreadable entry is no error, only one warning naming the YORK TALK
    // comms TRANSLATOR that is taken.
    const InitFile asItStands = PrepareInitFile(dir_, 7, -1);
    EXPECT_TRUE(asItStands.error.empty());
    ASSERT_EQ(asItStands.warnings.size(), 1u);
    EXPECT_NE(asItStands.warnings[0].find("takes the YORK TALK comms TRANSLATOR"), std::string::npos);
    rmdir(path.c_str());
}

TEST_F(InitFileTest, AnExistingFileKeepsEverythingButItsPlcAddress) {
    const std::string path = dir_ + "/vorEV07.int";
    // CRLF endings, a comment line, a remark after a semicolon and a blank line must all survive
    // the rewrite.
    const std::string original = "# chiller plant 2, roof\r\nPlc Address = 0 ; set by the integrator\r\n\r\nnotes\r\n";
    std::ofstream(path, std::ios::binary) << original;

    // Going to 1 changes only the digit; the next call finds the file set and writes nothing, and
    // going back to 0 restores the original bytes exactly.
    const InitFile toXl = PrepareInitFile(dir_, 7, 1);
    EXPECT_TRUE(toXl.written);
    EXPECT_TRUE(toXl.error.empty());
    EXPECT_EQ(Contents(path), "# chiller plant 2, roof\r\nPlc Address = 1 ; set by the integrator\r\n\r\nnotes\r\n");
    EXPECT_TRUE(PrepareInitFile(dir_, 7, 1).existed);
    EXPECT_FALSE(PrepareInitFile(dir_, 7, 1).written);

    PrepareInitFile(dir_, 7, 0);
    EXPECT_EQ(Contents(path), original);
}

TEST_F(InitFileTest, PlcAddressesTheDriverDoesNotTakeAreWarnedAbout) {
    const std::string path = dir_ + "/vorEV07.int";
    std::ofstream(path, std::ios::binary) << "Plc Address = 2\n";
    // 2 is not a kind: the warning quotes the file name, line number and whole line, and says the
    // driver reads it as 0.
    const InitFile file = PrepareInitFile(dir_, 7, -1);
    ASSERT_EQ(file.warnings.size(), 1u);
    EXPECT_EQ(file.warnings[0],
              "vorEV07.int line 1 'Plc Address = 2': the Plc Address must be 0 or 1; the driver reads this line as 0 "
              "(YORK TALK comms TRANSLATOR)");
    // Set to a kind, the line is right again.
    const InitFile set = PrepareInitFile(dir_, 7, 1);
    // After the rewrite the line holds 1, so the warning is gone.
    EXPECT_TRUE(set.written);
    EXPECT_TRUE(set.warnings.empty());
    EXPECT_EQ(Contents(path), "Plc Address = 1\n");
}

// The kind the driver takes from a file, and which lines are warned about.
TEST(InitFileText, ReadAsTheDriverReadsIt) {
    struct Case {
        std::string text;
        int translator;
        std::vector<int> warnedLines;
    };
    // Blanks are removed before matching, so "P l c = 1" is read, and an "XL" line counts too. A
    // value counts by its low 16 bits: 65537 (0x10001) gives 1 but is still warned about, while a
    // value past the 32-bit range gives 0. The 141-character key is cut at 135, before its "=1",
    // so that line is not read at all. In both files here with several such lines, the line
    // holding 1 is the one that stands.
    const Case cases[] = {
        {"Plc Address = 1\n", 1, {}},
        {"Plc Address = 1\r\n", 1, {}},
        {"Plc Address = 0\r\n", 0, {}},
        {"", 0, {}},
        {"XL=1", 1, {}},                 // a last line without a line end counts too
        {"P l c = 1\n", 1, {}},          // blanks count nowhere
        {"Plc Address = +01\n", 1, {}},  // a sign and leading zeros are still 1
        {"# comment\nPlc Address = 1\nPlc Address = 0\n", 1, {}},
        {"Plc Address = 2\n", 0, {1}},
        {"Plc Address = -1\n", 0, {1}},
        {"Plc Address = 65537\n", 1, {1}},                        // only the low 16 bits count
        {"Plc Address = 2147483649\n", 0, {1}},                   // beyond the 32-bit range: illegal
        {"Plc Address" + std::string(130, '_') + "=1\n", 0, {}},  // cut after 135 characters
        {"Plc Address =\nPlc Address = x\n", 0, {1, 2}},
        {"# site A\nPlc Address = 10\nPlc Address = 1\n", 1, {2}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        // Every case is read under the name vorEV01.int, so the expected start of each warning can
        // be built from it.
        EXPECT_EQ(TranslatorOfText(c.text, "vorEV01.int", warnings), c.translator) << c.text;
        ASSERT_EQ(warnings.size(), c.warnedLines.size()) << c.text;
        for (std::size_t i = 0; i < warnings.size(); ++i) {
            const std::string where = "vorEV01.int line " + std::to_string(c.warnedLines[i]) + " ";
            // rfind from position 0 is a prefix test: each warning must begin with "vorEV01.int
            // line N ", in the order listed in warnedLines.
            EXPECT_EQ(warnings[i].rfind(where, 0), 0u) << warnings[i];
        }
    }
}

TEST(InitFileText, OnlyThePlcAddressChanges) {
    struct Case {
        const char* text;
        int translator;
        const char* changed;
    };
    // Only the value after "=" on each line the driver reads is replaced, written as a space and a
    // digit, so "Plc Address=1" becomes "Plc Address= 0". Spacing before the value and any
    // trailing remark are kept. A file with no such line gets one appended, with the file's own
    // line end or, when the text has none, the "\r" given; an unterminated last line gets an end.
    const Case cases[] = {
        {"Plc Address = 0\n", 1, "Plc Address = 1\n"},
        {"Plc Address = 0\r\n", 1, "Plc Address = 1\r\n"},
        {"Plc Address=1", 0, "Plc Address= 0\r"},  // the last line gets a line end
        {"Plc Address = 0   ; XL from 2024\n", 1, "Plc Address = 1   ; XL from 2024\n"},
        {"Plc Address =\r\n", 1, "Plc Address = 1\r\n"},
        {"Plc Address = -12\n", 0, "Plc Address = 0\n"},
        {"XL = 1\nPlc Address = 1\n", 0, "XL = 0\nPlc Address = 0\n"},  // every line the driver reads
        {"# no setting yet\r\n", 1, "# no setting yet\r\nPlc Address = 1\r\n"},
        {"# no setting yet", 1, "# no setting yet\rPlc Address = 1\r"},
        {"", 0, "Plc Address = 0\r"},
    };
    for (const Case& c : cases) {
        const std::string changed = WithPlcAddress(c.text, c.translator, "\r");
        EXPECT_EQ(changed, c.changed) << c.text;
        std::vector<std::string> warnings;
        // Reading each changed text back must give the kind that was set and no warnings, so every
        // rewrite round-trips through TranslatorOfText.
        EXPECT_EQ(TranslatorOfText(changed, "f", warnings), c.translator) << changed;
        EXPECT_TRUE(warnings.empty()) << changed;
    }
}

TEST(InitFileText, NewFilesEndTheirLinesAsThePlatformDoes) {
    // An explicit line end is used as given; without one the line ends in CRLF on Windows and LF
    // elsewhere.
    EXPECT_EQ(InitFileText(1, "\r\n"), "Plc Address = 1\r\n");
#if defined(_WIN32)
    EXPECT_EQ(InitFileText(0), "Plc Address = 0\r\n");
#else
    EXPECT_EQ(InitFileText(0), "Plc Address = 0\n");
#endif
}

}  // namespace
}  // namespace lumhost
