/*
 * Checks the telegram layer against a scripted line and a captured log: TraceTelegram lays bytes
 * out as log lines, SendStr purges stale input, logs, traces and then writes, ReceiveStr reads a
 * fixed count, and DrainInput throws input away until the line falls quiet. Each test builds a
 * ScriptedLine and a Station, whose context holds the port handle and a time-out in tens of
 * milliseconds. The captured log is cleared when a Station is built and before each trace, so
 * assertions see only the calls under test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "serial/telegram.h"
#include "support/host_log.h"
#include "support/scripted_line.h"
#include "vorev/lum.h"

namespace {

using vorev_test::CapturedLog;
using vorev_test::CapturedTexts;
using vorev_test::ScriptedLine;

using Lines = std::vector<std::string>;

// A zeroed station context on the scripted port with a time-out of 100, which the drain tests see
// as 1000 ms on the device.
struct Station {
    Station() {
        std::memset(&context, 0, sizeof context);
        context.port = ScriptedLine::kHandle;
        context.timeout = 100;
        vorev_test::ClearLog();
    }
    StationContext context;
};

// Traces one buffer into a cleared log and returns every captured line's text; the default prefix
// gives the "DCE: " lines.
Lines TraceOf(const std::string& bytes, const char* prefix = vorev::kTraceReceived) {
    vorev_test::ClearLog();
    vorev::TraceTelegram(prefix, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return CapturedTexts();
}

// Lines break after every 20 input bytes, counted before <Cr>, <Lf> or <Nul> are spelled out, so
// twenty line feeds stay on one line and 22 characters plus CR LF become 20 and 4. Each trace
// begins with an empty line, empty input yields only that line, and a line ends in a space when
// its last byte is printed as itself rather than as a named control.
TEST(TraceTelegram, LaysOutTwentyBytesToALine) {
    struct Case {
        std::string bytes;
        Lines lines;
    };
    const std::string twenty = std::string(19, 'a') + "\r";
    const Case cases[] = {
        {"0123456789ABCDEFGHIJKL\r\n", {"", "DCE: 0123456789ABCDEFGHIJ ", "DCE: KL<Cr><Lf>"}},
        {twenty, {"", "DCE: " + std::string(19, 'a') + "<Cr>"}},
        {"\r\n\r\n", {"", "DCE: <Cr><Lf><Cr><Lf>"}},
        {"", {""}},
        {std::string(20, 'b'), {"", "DCE: " + std::string(20, 'b') + " "}},
        {std::string(21, 'c'), {"", "DCE: " + std::string(20, 'c') + " ", "DCE: c "}},
        {std::string(40, 'd'), {"", "DCE: " + std::string(20, 'd') + " ", "DCE: " + std::string(20, 'd') + " "}},
        {std::string(20, '\n'),
         {"", "DCE: " +
                  [] {
                      std::string s;
                      for (int i = 0; i < 20; ++i) s += "<Lf>";
                      return s;
                  }()}},
        {"\xB0\xFF%s%n", {"", "DCE: \xB0\xFF%s%n "}},  // bytes as they are; never a format
        {std::string("a\0b", 3), {"", "DCE: a<Nul>b "}},
    };
    for (const Case& c : cases) EXPECT_EQ(TraceOf(c.bytes), c.lines) << c.bytes;
}

// Text lines use the "%s" format with the bytes as its argument, which is why '%' in the bytes
// above prints as it is.
TEST(TraceTelegram, EveryLineIsLevel32AndTheEmptyLineHasAnEmptyFormat) {
    TraceOf("logon\r");
    const auto log = CapturedLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].format, "");
    EXPECT_EQ(log[0].level, 32);
    EXPECT_EQ(log[1].level, 32);
    EXPECT_EQ(log[1].format, "%s");
}

// Waiting input is gone before the write, and the log holds a level 0 notice followed by a level
// 32 trace with the "DTE: " prefix.
TEST(SendStr, PurgesLogsTracesThenWrites) {
    ScriptedLine line;
    Station station;
    line.Arrive("stale reply");
    line.Expect("logoff\r");
    EXPECT_TRUE(vorev::SendStr(station.context.port, "logoff\r", 7));
    EXPECT_EQ(line.WaitingBytes(), 0u);
    EXPECT_EQ(line.Writes(), Lines{"logoff\r"});
    const auto log = CapturedLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].text, "VOREV: SendStr() sending...");
    EXPECT_EQ(log[0].level, 0);
    EXPECT_EQ(log[1].text, "");
    EXPECT_EQ(log[2].text, "DTE: logoff<Cr>");
    EXPECT_EQ(log[2].level, 32);
}

TEST(SendStr, FailedOrShortWriteIsFalseButStillTraced) {
    ScriptedLine line;
    Station station;
    line.writeShortBy = 1;
    // A write short by one byte counts as failure just as a failed write does, and both attempts
    // are logged and traced in full.
    EXPECT_FALSE(vorev::SendStr(station.context.port, "access\r", 7));
    line.writeShortBy = 0;
    line.failWrites = true;
    EXPECT_FALSE(vorev::SendStr(station.context.port, "access\r", 7));
    EXPECT_EQ(CapturedTexts(), (Lines{"VOREV: SendStr() sending...", "", "DTE: access<Cr>",
                                      "VOREV: SendStr() sending...", "", "DTE: access<Cr>"}));
}

TEST(TelegramLayer, StationWithoutDeviceFailsCleanly) {
    ScriptedLine line;
    Station station;
    // With port 0, SendStr is false yet still logs and traces, ReceiveStr gets nothing and
    // DrainInput neither waits nor writes.
    station.context.port = 0;
    line.Arrive("ignored");
    EXPECT_FALSE(vorev::SendStr(station.context.port, "logoff\r", 7));
    EXPECT_EQ(CapturedTexts(), (Lines{"VOREV: SendStr() sending...", "", "DTE: logoff<Cr>"}));
    char buffer[8] = {};
    const vorev::Reception nothing = vorev::ReceiveStr(station.context.port, buffer, 4);
    EXPECT_FALSE(nothing.complete);
    EXPECT_EQ(nothing.arrived, 0);
    vorev::DrainInput(station.context.port, station.context.timeout);
    EXPECT_EQ(line.NowMs(), 0u);
    EXPECT_TRUE(line.Writes().empty());
}

TEST(ReceiveStr, ExactCountLongerAndShorterReplies) {
    ScriptedLine line;
    Station station;
    char buffer[32] = {};
    line.Arrive("0123456789ABCDEFGHIJ-rest");
    // ReceiveStr takes exactly the 20 bytes asked for and leaves the other 5 on the line.
    const vorev::Reception whole = vorev::ReceiveStr(station.context.port, buffer, 20);
    EXPECT_TRUE(whole.complete);
    EXPECT_EQ(whole.arrived, 20);
    EXPECT_EQ(std::string(buffer), "0123456789ABCDEFGHIJ");
    EXPECT_EQ(line.WaitingBytes(), 5u);  // waits for the next SendStr or drain

    std::memset(buffer, 'x', 30);
    // Only five bytes come, so the reception is incomplete, and the x's right after them show no
    // zero byte was written.
    const vorev::Reception part = vorev::ReceiveStr(station.context.port, buffer, 20);
    EXPECT_FALSE(part.complete);
    EXPECT_EQ(part.arrived, 5);
    EXPECT_EQ(std::string(buffer), "-rest" + std::string(25, 'x'));  // nothing terminated, the rest untouched
    EXPECT_TRUE(CapturedTexts().empty());
}

TEST(DrainInput, QuietLineCostsOneShortWaitThenTheStationTimeOutIsInForce) {
    ScriptedLine line;
    Station station;
    station.context.timeout = 25;
    vorev::DrainInput(station.context.port, station.context.timeout);
    // The drain's quiet wait is 40 ms; after it the station time-out of 25 is set as 25 × 10 = 250
    // ms.
    EXPECT_EQ(line.NowMs(), 40u);
    EXPECT_EQ(line.ReadTimeoutMs(), 250u);
    EXPECT_EQ(line.TimeoutsSetMs(), (std::vector<std::uint32_t>{40, 250}));
}

TEST(DrainInput, SwallowsWhatArrivesUntilTheLineFallsQuiet) {
    ScriptedLine line;
    Station station;
    line.Arrive("late bytes", 0, 30);  // 30 ms apart: under the 40 ms quiet time
    line.Arrive("after", 400);
    vorev::DrainInput(station.context.port, station.context.timeout);
    EXPECT_EQ(line.WaitingBytes(), 0u);
    // Ten bytes 30 ms apart keep arriving until 9 × 30 = 270 ms; the drain ends 40 quiet
    // milliseconds later, before "after" comes at 400 ms.
    EXPECT_EQ(line.NowMs(), 270u + 40u);
    EXPECT_TRUE(CapturedTexts().empty());  // discarded bytes are not traced
    line.AdvanceMs(200);
    EXPECT_EQ(line.WaitingBytes(), 5u);
}

TEST(DrainInput, ALineThatNeverFallsQuietIsBounded) {
    struct Case {
        std::uint32_t byteMs;
        std::size_t maxDrained;
    };
    // Fast babble stops at the byte bound, slow babble at the time bound.
    for (const Case c : {Case{1, vorev::kDrainMaxBytes}, Case{20, vorev::kDrainMaxMs / 20 + 1}}) {
        ScriptedLine line;
        Station station;
        const std::size_t sent = 20000;
        line.Arrive(std::string(sent, 'n'), 0, c.byteMs);
        vorev::DrainInput(station.context.port, station.context.timeout);
        // The test counts one platform read per drained byte.
        const std::size_t left = sent - line.ReadRequests().size();
        EXPECT_LE(line.ReadRequests().size(), c.maxDrained) << c.byteMs;
        EXPECT_GT(left, 0u);
        // Whichever bound stops it, the drain ends within kDrainMaxMs plus one 40 ms quiet wait.
        EXPECT_LE(line.NowMs(), std::uint64_t{vorev::kDrainMaxMs} + 40u);
        EXPECT_EQ(line.ReadTimeoutMs(), 1000u);  // the station's time-out again
    }
}

}  // namespace
