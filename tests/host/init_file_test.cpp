/*
 * Tests ReadInitFile and ReadInitLine. ReadInitFile builds a file name from the station number,
 * looks it up in the current directory and reads it line by line through ReadInitLine; each line
 * sets only the context's translator to 0 or 1 and logs the outcome, and the last line decides.
 * ReadInitLine returns one filtered line at a time, cut to its buffer size. The fixture runs each
 * test in its own temporary directory, so every file the tests write there is the only one
 * present.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/init_file.h"
#include "support/host_log.h"

namespace {

using vorev_test::CapturedLog;
using vorev_test::CapturedTexts;
using Lines = std::vector<std::string>;

// Expected log texts, kept byte for byte because the log is compared exactly.
const std::string kNotFound7 = "VorEV : File vorEV07.int not found. configured for YORK TALK comms TRANSLATOR";
const std::string kKindZero = "VorEV : ReadInitFile() configured for YORK TALK comms TRANSLATOR ";
const std::string kKindOne = "VorEV : ReadInitFile() configured for YORK TALK comms TRANSLATOR XL";
const std::string kIllegal = "VorEV : ReadInitFile() Illegat Plc Address (valid 0 or 1)";
const std::string kNoEquals = "VorEV : Illegal Init File.";

std::string NotFound(const std::string& name) {
    return "VorEV : File " + name + " not found. configured for YORK TALK comms TRANSLATOR";
}

// The init file is looked up in the current directory: every test runs in a
// fresh temporary directory of its own, removed afterwards.
class InitFile : public ::testing::Test {
  protected:
    // An ASSERT failing in SetUp stops the test, so no test body runs outside the temporary
    // directory.
    void SetUp() override {
        ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
        char pattern[] = "/tmp/vorev-init-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        // Changing into the new directory makes ReadInitFile's lookup in the current directory see
        // only files written by this test.
        ASSERT_EQ(chdir(directory_.c_str()), 0);
        std::memset(&context_, 0, sizeof context_);
        vorev_test::ClearLog();
    }

    void TearDown() override {
        // Returning to the saved directory first means remove_all never deletes the process's
        // working directory; directory_ stays empty if mkdtemp failed.
        EXPECT_EQ(chdir(previous_), 0);
        if (!directory_.empty()) std::filesystem::remove_all(directory_);
    }

    static void WriteFile(const std::string& name, const std::string& bytes) {
        // Binary mode, so "\r\n", zero bytes and bytes above 0x7F reach the file unchanged.
        std::FILE* file = std::fopen(name.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }

    // Runs ReadInitFile for station 3 over a file holding `bytes`.
    std::int32_t Read(const std::string& bytes) {
        // Station 3 always maps to vorEV03.int; the log is cleared after writing, so only
        // ReadInitFile's own lines are captured.
        WriteFile("vorEV03.int", bytes);
        vorev_test::ClearLog();
        vorev::ReadInitFile(3, context_);
        return context_.translator;
    }

    // Every line ReadInitLine returns for a file holding `bytes`.
    Lines ReadLines(const std::string& bytes) {
        WriteFile("lines.txt", bytes);
        std::FILE* file = std::fopen("lines.txt", "r");
        EXPECT_NE(file, nullptr);
        Lines lines;
        char line[vorev::kInitLineSize];
        // The cap of 100 lines ends the loop even if ReadInitLine never returns false.
        while (file != nullptr && lines.size() < 100 && vorev::ReadInitLine(file, line, sizeof line)) {
            lines.push_back(line);
        }
        if (file != nullptr) std::fclose(file);
        return lines;
    }

    char previous_[4096] = {};
    std::string directory_;
    StationContext context_;
};

TEST_F(InitFile, NoFileLogsItsNameAndResetsTheTranslator) {
    // Set to 1 first, so that the reset to 0 can be seen.
    context_.translator = 1;
    vorev::ReadInitFile(7, context_);
    EXPECT_EQ(context_.translator, 0);
    EXPECT_EQ(CapturedTexts(), Lines{kNotFound7});
    // Every message is logged at level 32, this one included.
    EXPECT_EQ(CapturedLog().at(0).level, 32);
}

TEST_F(InitFile, AFileWithoutValueOneResetsATranslatorOfOne) {
    context_.translator = 1;
    EXPECT_EQ(Read("Plc Address = 0\n"), 0);
    EXPECT_EQ(CapturedTexts(), Lines{kKindZero});
}

TEST_F(InitFile, NameComesFromTheStationNumber) {
    struct Case {
        std::int32_t station;
        std::string name;
    };
    // The station number is printed in decimal with at least two digits, the sign counting as one:
    // 3 gives "03", −5 gives "-05", and longer numbers are kept whole.
    const Case cases[] = {
        {0, "vorEV00.int"},
        {3, "vorEV03.int"},
        {12, "vorEV12.int"},
        {100, "vorEV100.int"},
        {-5, "vorEV-05.int"},
        {-123, "vorEV-123.int"},
        {999999, "vorEV999999.int"},
        {-99999, "vorEV-99999.int"},
        // Seven characters and more: the whole name is used.
        {1234567, "vorEV1234567.int"},
        {-123456, "vorEV-123456.int"},
        {INT32_MAX, "vorEV2147483647.int"},
        {INT32_MIN, "vorEV-2147483648.int"},
    };
    for (const Case& c : cases) {
        // Missing: the message names the file.
        vorev_test::ClearLog();
        vorev::ReadInitFile(c.station, context_);
        EXPECT_EQ(CapturedTexts(), Lines{NotFound(c.name)}) << c.station;

        // Present: that file is the one read.
        WriteFile(c.name, "XL=1\n");
        vorev_test::ClearLog();
        vorev::ReadInitFile(c.station, context_);
        EXPECT_EQ(context_.translator, 1) << c.name;
        EXPECT_EQ(CapturedTexts(), Lines{kKindOne}) << c.name;
        std::remove(c.name.c_str());
    }
}

TEST_F(InitFile, ValueOfEachLine) {
    struct Case {
        std::string file;
        std::int32_t translator;
        Lines log;
    };
    // An illegal value logs kIllegal and then falls back to kind zero, so two lines appear.
    const Lines zero{kKindZero};
    const Lines one{kKindOne};
    const Lines illegal{kIllegal, kKindZero};
    const Lines noEquals{kNoEquals, kKindZero};
    // Blanks and control bytes are dropped before the value is read. The value after the first "="
    // is read as a 32-bit integer; a number outside that range is illegal. Within range only the
    // low 16 bits count: 65537 = 0x10001 gives 1, −65535 = 0xFFFF0001 gives 1, 65536 gives 0, and
    // 65535 is illegal.
    const Case cases[] = {
        {"", 0, {}},
        {"Plc Address = 1\n", 1, one},
        {"Plc Address = 1", 1, one},
        {"XL=1\n", 1, one},
        {"XL=1", 1, one},  // a short last line without a line feed still counts
        {"x=1", 1, one},
        {"P l c = 1\r\n", 1, one},
        {"\tP\x01l\x80"
         "c\xff=\x1b 1\r\n",
         1, one},
        {"a=01\n", 1, one},
        {"a=+1\n", 1, one},
        {"a=1x\n", 1, one},
        {"a=0000000000000000000000001\n", 1, one},
        {"a=0\n", 0, zero},
        {"a=\n", 0, zero},
        {"a=x1\n", 0, zero},
        {"a=+\n", 0, zero},
        {"a=-0\n", 0, zero},
        {"a=\x7f"
         "1\n",
         0, zero},  // 0x7F is kept, so no digit follows the "="
        {"a=-1\n", 0, illegal},
        {"a=2\n", 0, illegal},
        {"a=10\n", 0, illegal},
        // Only the low 16 bits count.
        {"a=65535\n", 0, illegal},
        {"a=65536\n", 0, zero},
        {"a=65537\n", 1, one},
        {"a=-65535\n", 1, one},
        {"a=2147418113\n", 1, one},  // 0x7FFF0001
        {"a=2147483647\n", 0, illegal},
        {"a=-2147483648\n", 0, zero},
        // Outside the 32-bit range: illegal, never wrapped into 0 or 1.
        {"a=2147483648\n", 0, illegal},
        {"a=4294967296\n", 0, illegal},
        {"a=4294967297\n", 0, illegal},
        {"a=-2147483649\n", 0, illegal},
        {"a=-4294967295\n", 0, illegal},
        {"a=99999999999999999999999999999999999999\n", 0, illegal},
        // The first "=" splits the line.
        {"a=1=2\n", 1, one},
        {"a=b=1\n", 0, zero},
        {"=1\n", 1, one},
        {"Plc Address 1\n", 0, noEquals},
        {"\n", 0, noEquals},
        {" \t\r\n", 0, noEquals},
        {" \r", 0, {}},  // nothing left of a last line without a line feed
    };
    for (const Case& c : cases) {
        // Reset to 1 before each case, so a case that yields 0 shows.
        context_.translator = 1;
        EXPECT_EQ(Read(c.file), c.translator) << c.file;
        EXPECT_EQ(CapturedTexts(), c.log) << c.file;
    }
}

TEST_F(InitFile, EveryLineIsHandledInOrder) {
    struct Case {
        std::string file;
        std::int32_t translator;
        Lines log;
    };
    // Every line is handled and logged in turn, and the last one decides: in
    // "a=2\r\nbad\r\na=1\r\na=3\r\n" the final illegal line leaves kind 1, and no line before it
    // resets it to 0.
    const Case cases[] = {
        {"XL=1\n\n", 1, {kKindOne, kNoEquals, kKindZero}},
        {"a=1\na=0\n", 1, {kKindOne, kKindZero}},
        {"a=0\na=1", 1, {kKindZero, kKindOne}},
        {"a=2\r\nbad\r\na=1\r\na=3\r\n", 1, {kIllegal, kKindZero, kNoEquals, kKindZero, kKindOne, kIllegal, kKindZero}},
        {"\n\na=0\n", 0, {kNoEquals, kKindZero, kNoEquals, kKindZero, kKindZero}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.file), c.translator) << c.file;
        EXPECT_EQ(CapturedTexts(), c.log) << c.file;
        for (const auto& entry : CapturedLog()) EXPECT_EQ(entry.level, 32) << entry.text;
    }
}

TEST_F(InitFile, LongLinesAreCutAfter135Characters) {
    struct Case {
        const char* what;
        std::string file;
        std::int32_t translator;
        Lines log;
    };
    // Length counts only kept characters: 133 'x' + "=1" is 135 and is kept; 134 'x' + "=1" loses
    // its "1", leaving "=" with no digit, so kind zero without the no-"=" message.
    const Case cases[] = {
        {"=1 within", std::string(100, 'x') + "=1" + std::string(98, 'y') + "\n", 1, {kKindOne}},
        // The rest of the line is dropped, not read as a line of its own.
        {"=1 beyond", std::string(150, 'x') + "=1" + std::string(48, 'y') + "\n", 0, {kNoEquals, kKindZero}},
        {"=1 beyond, no line feed", std::string(300, 'x') + "=1", 0, {kNoEquals, kKindZero}},
        {"135 characters", std::string(133, 'x') + "=1\n", 1, {kKindOne}},
        {"136 characters", std::string(134, 'x') + "=1\n", 0, {kKindZero}},
        {"blanks do not count", "a" + std::string(300, ' ') + "=" + std::string(300, '\t') + "1\n", 1, {kKindOne}},
        {"next line read", std::string(200, 'x') + "\nXL=1\n", 1, {kNoEquals, kKindZero, kKindOne}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.file), c.translator) << c.what;
        EXPECT_EQ(CapturedTexts(), c.log) << c.what;
    }
}

TEST_F(InitFile, WritesTheTranslatorOnly) {
    // The whole context is filled with a pattern, so any byte other than the translator that
    // changes fails the memcmp.
    std::memset(&context_, 0xA5, sizeof context_);
    StationContext before;
    std::memcpy(&before, &context_, sizeof before);
    EXPECT_EQ(Read("XL=1\n"), 1);
    before.translator = 1;
    EXPECT_EQ(std::memcmp(&before, &context_, sizeof before), 0);
}

TEST_F(InitFile, ADirectoryInPlaceOfTheFileLeavesKindZero) {
    // A directory carrying the file's name; whichever way the platform fails on it, the translator
    // ends up as 0.
    ASSERT_EQ(mkdir("vorEV03.int", 0700), 0);
    context_.translator = 1;
    vorev::ReadInitFile(3, context_);
    EXPECT_EQ(context_.translator, 0);
    const Lines log = CapturedTexts();
    // Either it cannot be opened or reading it fails at once.
    EXPECT_TRUE(log.empty() || log == Lines{NotFound("vorEV03.int")}) << log.size();
}

TEST_F(InitFile, ReadInitLineFiltersAndSplitsLines) {
    // Carriage returns, blanks, control bytes and bytes above 0x7F are dropped, but 0x7F is kept;
    // an empty line ended by a line feed comes back as "", while a last line that ends without a
    // line feed and is left with nothing is not returned.
    EXPECT_EQ(ReadLines("ab\ncd\r\n\n \t\nl a\x80s\x01t"), (Lines{"ab", "cd", "", "", "last"}));
    EXPECT_EQ(ReadLines("only\n"), Lines{"only"});
    EXPECT_EQ(ReadLines("x\n\r\x7f"), (Lines{"x", "\x7f"}));
    EXPECT_EQ(ReadLines(std::string("a\0b\n", 4)), Lines{"ab"});
    EXPECT_EQ(ReadLines(""), Lines{});
    EXPECT_EQ(ReadLines(" \r\t"), Lines{});
    // The 200-character line is cut to 135, and the rest of that line is dropped, not returned as
    // a line of its own.
    EXPECT_EQ(ReadLines(std::string(200, 'x') + "\nnext"), (Lines{std::string(135, 'x'), "next"}));
}

TEST_F(InitFile, ReadInitLineNeverWritesPastItsSize) {
    WriteFile("lines.txt", "abcdefghijkl\nxy\n\nlong tail without line feed");
    std::FILE* file = std::fopen("lines.txt", "r");
    ASSERT_NE(file, nullptr);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    const std::string untouched(8, '#');

    // Size 8 holds 7 characters and the zero byte; the remaining bytes of that line are dropped,
    // and buffer bytes 8 to 15 stay untouched.
    ASSERT_TRUE(vorev::ReadInitLine(file, buffer, 8));
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(std::string(buffer + 8, 8), untouched);
    ASSERT_TRUE(vorev::ReadInitLine(file, buffer, 8));
    EXPECT_STREQ(buffer, "xy");
    // One byte holds only the zero byte: a line still counts as read.
    ASSERT_TRUE(vorev::ReadInitLine(file, buffer, 1));
    EXPECT_STREQ(buffer, "");
    ASSERT_TRUE(vorev::ReadInitLine(file, buffer, 1));
    EXPECT_STREQ(buffer, "");
    // The tail line was used up by the size-1 call before, so the file is at its end and nothing
    // is written.
    EXPECT_FALSE(vorev::ReadInitLine(file, buffer, 8));
    EXPECT_EQ(std::string(buffer + 8, 8), untouched);

    buffer[0] = '#';
    // Size 0 returns false without writing even the zero byte.
    EXPECT_FALSE(vorev::ReadInitLine(file, buffer, 0));
    EXPECT_EQ(buffer[0], '#');
    std::fclose(file);
}

TEST_F(InitFile, ReadInitLineEndsOnAReadFailure) {
    WriteFile("lines.txt", "a=1\n");
    // Mode "w" empties the file and opens it for writing only, so the first read fails; the line
    // is still set to "".
    std::FILE* file = std::fopen("lines.txt", "w");  // not open for reading
    ASSERT_NE(file, nullptr);
    char line[vorev::kInitLineSize];
    EXPECT_FALSE(vorev::ReadInitLine(file, line, sizeof line));
    EXPECT_STREQ(line, "");
    std::fclose(file);
}

}  // namespace
