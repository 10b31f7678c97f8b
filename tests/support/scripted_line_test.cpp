// The line the fuzz targets drive the driver with: each write answered with
// the next reply behind the bytes still on their way, a fault plan counted
// from the line's start, and misuse reported. Called through the installed
// platform table, as the serial layer calls it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/serial_platform.h"
#include "support/scripted_line.h"

namespace {

using vorev_test::ScriptedLine;

constexpr vorev::PortHandle kPort = ScriptedLine::kHandle;

bool Write(const std::string& telegram, std::uint32_t* written) {
    return vorev::ActivePlatform().write(kPort, reinterpret_cast<const std::uint8_t*>(telegram.data()),
                                         static_cast<std::uint32_t>(telegram.size()), written);
}

std::string Read(std::uint16_t count) {
    std::uint8_t buffer[64] = {};
    std::uint32_t got = 0;
    if (!vorev::ActivePlatform().readOnce(kPort, buffer, count, &got)) return "(failed)";
    return std::string(reinterpret_cast<const char*>(buffer), got);
}

TEST(ScriptedLine, AnswersEachWriteInTurnBehindTheBytesOnTheirWay) {
    ScriptedLine line;
    line.Expect("logon\r", "ok\r");
    line.AnswerEachWrite({"first", "second"}, 2);
    std::uint32_t written = 0;
    ASSERT_TRUE(Write("logon\r", &written));     // the script comes first
    ASSERT_TRUE(Write("anything\r", &written));  // answered whatever it says
    ASSERT_TRUE(Write("more\r", &written));
    ASSERT_TRUE(Write("last\r", &written));  // no answer left
    EXPECT_EQ(line.Unexpected(), std::vector<std::string>{"last\r"});

    // "ok\r" arrives at once; each answer follows the byte before it by 2 ms.
    EXPECT_EQ(Read(3), "ok\r");
    EXPECT_EQ(line.NowMs(), 0u);
    EXPECT_EQ(Read(5), "first");
    EXPECT_EQ(line.NowMs(), 10u);
    EXPECT_EQ(Read(64), "second");
    EXPECT_EQ(line.NowMs(), 1010u);  // the read waited out its time-out for more
}

TEST(ScriptedLine, FaultPlanCountsAttemptsFromTheStartAndKeepsFailedWrites) {
    ScriptedLine line;
    line.failWritesFrom = 2;
    line.failReadsFrom = 3;
    line.writeShortBy = 1;
    std::uint32_t written = 0;
    EXPECT_TRUE(Write("abc", &written));
    EXPECT_EQ(written, 2u);
    EXPECT_FALSE(Write("def", &written));
    EXPECT_FALSE(Write("ghi", &written));
    EXPECT_EQ(line.Writes(), (std::vector<std::string>{"abc", "def", "ghi"}));

    line.Arrive("xyz");
    EXPECT_EQ(Read(1), "x");
    EXPECT_EQ(Read(1), "y");
    EXPECT_EQ(Read(1), "(failed)");
    EXPECT_EQ(Read(1), "(failed)");
}

std::vector<std::string> g_misuse;

void RecordMisuse(const char* what) { g_misuse.push_back(what); }

TEST(ScriptedLine, ReportsAForeignHandleAndACommandThatDoesNotEnd) {
    g_misuse.clear();
    {
        ScriptedLine line;
        std::uint32_t count = 0;
        EXPECT_TRUE(vorev::ActivePlatform().inputWaiting(kPort + 1, &count));  // nobody told
        line.misuse = &RecordMisuse;
        EXPECT_TRUE(vorev::ActivePlatform().inputWaiting(kPort + 1, &count));
        EXPECT_EQ(g_misuse, std::vector<std::string>{"serial operation on a handle the station does not hold"});
    }
    g_misuse.clear();
    ScriptedLine line;
    line.misuse = &RecordMisuse;
    for (std::uint64_t i = 0; i < ScriptedLine::kMaxPlatformCalls; ++i) vorev::ActivePlatform().pause(0);
    EXPECT_TRUE(g_misuse.empty());
    vorev::ActivePlatform().pause(0);
    EXPECT_EQ(g_misuse, std::vector<std::string>{"the command does not end: too many serial operations"});
}

}  // namespace
