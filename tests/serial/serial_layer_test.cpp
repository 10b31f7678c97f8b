// The Com* operations over a scripted line and a virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "serial/port.h"
#include "support/scripted_line.h"

namespace {

using vorev::ComClose;
using vorev::ComPurge;
using vorev::ComRead;
using vorev::ComSetReadTimeout;
using vorev::ComWrite;
using vorev_test::ScriptedLine;

// The handle the scripted line answers to; the null-handle test passes 0 instead.
constexpr vorev::PortHandle kPort = ScriptedLine::kHandle;

// ComRead keeps issuing platform reads until the whole count has arrived, and returns as soon as
// the eleventh byte lands at 1500 ms.
TEST(ComRead, CompletesAtTheLastByteAcrossTwoPlatformReads) {
    ScriptedLine line;
    line.Arrive("abcd", 200);
    line.Arrive("efghijk", 1500);  // within the second read's time-out
    char buffer[16] = {};
    std::int32_t received = -1;
    EXPECT_EQ(ComRead(kPort, buffer, 11, &received), vorev::kComOk);
    EXPECT_EQ(received, 11);
    EXPECT_EQ(std::string(buffer, 11), "abcdefghijk");
    EXPECT_EQ(line.NowMs(), 1500u);  // returned at the eleventh byte, not at a time-out
    ASSERT_EQ(line.ReadRequests().size(), 2u);
    // Each platform read asks only for what is still missing: 11 first, then 11 - 4 = 7.
    EXPECT_EQ(line.ReadRequests()[0], 11);
    EXPECT_EQ(line.ReadRequests()[1], 7);
}

// With the 1000 ms time-out a port has after open, the first read ends at 1000 ms holding four
// bytes, and a second read that gets nothing makes the call fail while still reporting those four.
TEST(ComRead, FailsAfterAWholeTimeOutWithoutAByteKeepingWhatArrived) {
    ScriptedLine line;
    line.Arrive("abcd", 100);
    char buffer[16] = {};
    std::int32_t received = -1;
    EXPECT_EQ(ComRead(kPort, buffer, 11, &received), vorev::kComIoFailed);
    EXPECT_EQ(received, 4);
    EXPECT_EQ(std::string(buffer), "abcd");
    EXPECT_EQ(line.NowMs(), 2000u);  // first read to its time-out, then a whole silent one
}

TEST(ComRead, EdgeCountsAndFailures) {
    ScriptedLine line;
    char buffer[4] = {};
    std::int32_t received = -1;
    // A zero count is not refused up front: it costs one platform read of no bytes and still
    // fails.
    EXPECT_EQ(ComRead(kPort, buffer, 0, &received), vorev::kComIoFailed);
    EXPECT_EQ(line.ReadRequests().size(), 1u);  // one platform read of no bytes
    EXPECT_EQ(received, 0);

    // Negative counts and 65536, one past the largest 16-bit count, are refused before any
    // platform read, so the request list stays at one.
    EXPECT_EQ(ComRead(kPort, buffer, -1, &received), vorev::kComIoFailed);
    EXPECT_EQ(ComRead(kPort, buffer, 65536, &received), vorev::kComIoFailed);
    EXPECT_EQ(line.ReadRequests().size(), 1u);

    line.Arrive("xy");
    line.failReads = true;
    EXPECT_EQ(ComRead(kPort, buffer, 2, &received), vorev::kComIoFailed);
    EXPECT_EQ(received, 0);
}

TEST(ComPurge, NothingWaitingReturnsAtOnceWithoutTouchingTheTimeOut) {
    ScriptedLine line;
    EXPECT_EQ(ComPurge(kPort), vorev::kComOk);
    EXPECT_TRUE(line.ReadRequests().empty());
    EXPECT_TRUE(line.TimeoutsSetMs().empty());
    EXPECT_EQ(line.NowMs(), 0u);
}

TEST(ComPurge, Discards1300BytesIn512ChunksAndRestoresTheTimeOut) {
    ScriptedLine line;
    ASSERT_EQ(ComSetReadTimeout(kPort, 30), 100);
    line.Arrive(std::string(1300, 'z'));
    EXPECT_EQ(ComPurge(kPort), vorev::kComOk);
    EXPECT_EQ(line.WaitingBytes(), 0u);
    // 1300 bytes leave 276 after two full reads; the third read, asked for 512, comes back short
    // and ends the purge.
    EXPECT_EQ(line.ReadRequests(), (std::vector<std::uint16_t>{512, 512, 512}));
    EXPECT_EQ(line.NowMs(), 50u);  // the last read, 276 bytes, waits out its 50 ms
    // The first 300 is the caller's value, 50 the purge's own discard time-out, and the last 300
    // restores the caller's value.
    EXPECT_EQ(line.TimeoutsSetMs(), (std::vector<std::uint32_t>{300, 50, 300}));
}

// A previous time-out of 0 is not restored: the purge leaves its own 50 ms in place.
TEST(ComPurge, KeepsFiftyMillisecondsWhenThePreviousTimeOutReadsAsZero) {
    ScriptedLine line;
    ComSetReadTimeout(kPort, 0);
    line.Arrive("stale");
    EXPECT_EQ(ComPurge(kPort), vorev::kComOk);
    EXPECT_EQ(line.ReadTimeoutMs(), 50u);
}

TEST(ComPurge, FailedQueryStillPurgesAndAFailedReadGivesOne) {
    ScriptedLine line;
    line.failInputQuery = true;
    line.Arrive("abc");
    EXPECT_EQ(ComPurge(kPort), vorev::kComOk);
    EXPECT_EQ(line.WaitingBytes(), 0u);
    line.failReads = true;
    EXPECT_EQ(ComPurge(kPort), vorev::kComOpenFailed);
    EXPECT_EQ(line.ReadTimeoutMs(), 1000u);  // restored after the failed read too
}

TEST(ComPurge, ALineThatNeverFallsQuietIsBounded) {
    ScriptedLine line;
    // 600 bytes every 50 ms: each 512-byte discard read comes back full.
    for (std::uint32_t at = 0; at < 2000; at += 50) line.Arrive(std::string(600, 'b'), at);
    // 600 bytes every 50 ms, 24000 over 2000 ms, would keep an unbounded discard busy; the purge
    // stops between 500 and 1000 ms on the virtual clock instead.
    EXPECT_EQ(ComPurge(kPort), vorev::kComOk);
    EXPECT_GE(line.NowMs(), 500u);  // the discard ran until its bound
    EXPECT_LT(line.NowMs(), 1000u);
    EXPECT_EQ(line.ReadTimeoutMs(), 1000u);
    line.AdvanceMs(200000);
    EXPECT_GT(line.WaitingBytes(), 10000u);  // the rest is left for the next reader
}

TEST(ComSetReadTimeout, ReportsThePreviousValueInTenMillisecondUnits) {
    ScriptedLine line;
    EXPECT_EQ(ComSetReadTimeout(kPort, 100), 100);  // 1000 ms after open, same value
    EXPECT_TRUE(line.TimeoutsSetMs().empty());      // nothing written for the same value
    line.failSetTimeout = false;
    // A device time-out of 255 ms is reported as 25.
    vorev::ActivePlatform().setReadTimeoutMs(kPort, 255);
    EXPECT_EQ(ComSetReadTimeout(kPort, 7), 25);
    EXPECT_EQ(line.ReadTimeoutMs(), 70u);
    EXPECT_EQ(ComSetReadTimeout(kPort, -5), 7);  // a negative time-out is taken as 0
    EXPECT_EQ(line.ReadTimeoutMs(), 0u);

    line.failSetTimeout = true;
    // When writing the new time-out fails, the call reports 0 and the device keeps its time-out.
    EXPECT_EQ(ComSetReadTimeout(kPort, 9), 0);
    EXPECT_EQ(line.ReadTimeoutMs(), 0u);
    line.failGetTimeout = true;
    EXPECT_EQ(ComSetReadTimeout(kPort, 9), 0);
}

TEST(ComWrite, ReportsShortAndFailedWrites) {
    ScriptedLine line;
    std::int32_t written = -1;
    EXPECT_EQ(ComWrite(kPort, "logoff\r", 7, &written), vorev::kComOk);
    EXPECT_EQ(written, 7);
    line.writeShortBy = 3;
    EXPECT_EQ(ComWrite(kPort, "logoff\r", 7, &written), vorev::kComShortWrite);
    EXPECT_EQ(written, 4);
    line.failWrites = true;
    written = -1;
    EXPECT_EQ(ComWrite(kPort, "logoff\r", 7, &written), vorev::kComIoFailed);
    EXPECT_EQ(written, -1);  // not touched
}

// Handle 0 is refused by every operation without touching the line: the three waiting bytes stay
// and nothing is written or closed, while ComRead still sets its count to 0 and ComPurge alone
// reports kComOpenFailed.
TEST(SerialLayer, EveryOperationFailsCleanlyOnTheNullHandle) {
    ScriptedLine line;
    line.Arrive("abc");
    char buffer[4];
    std::int32_t count = -1;
    EXPECT_EQ(ComClose(0), vorev::kComIoFailed);
    EXPECT_EQ(ComSetReadTimeout(0, 10), 0);
    EXPECT_EQ(ComPurge(0), vorev::kComOpenFailed);
    EXPECT_EQ(ComWrite(0, "x", 1, &count), vorev::kComIoFailed);
    EXPECT_EQ(ComRead(0, buffer, 3, &count), vorev::kComIoFailed);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(line.Writes().empty());
    EXPECT_EQ(line.WaitingBytes(), 3u);
    EXPECT_EQ(line.Closes(), 0);
}

TEST(OpenPort, NeverReadsPastTheNameFieldAndYieldsZeroOnFailure) {
    ScriptedLine line;
    PortSettings settings{};
    std::memset(settings.name, 'A', sizeof settings.name);  // no zero byte in the field
    settings.baud = 9600;
    // The opened name is exactly the 12 field bytes, so its length is bounded by the field rather
    // than by a zero byte.
    EXPECT_EQ(vorev::OpenPort(settings), ScriptedLine::kHandle);
    ASSERT_EQ(line.Opened().size(), 1u);
    EXPECT_EQ(line.Opened()[0], std::string(12, 'A'));

    // For platform open codes 1, 4 and 5, OpenPort yields handle 0, while ComOpen returns the code
    // itself and overwrites the caller's 99 with 0.
    for (std::int32_t code : {1, 4, 5}) {
        line.openResult = code;
        EXPECT_EQ(vorev::OpenPort(settings), 0u) << code;
        vorev::PortHandle handle = 99;
        EXPECT_EQ(vorev::ComOpen("COM1", 9600, 8, 0, 0, 8, &handle), code);
        EXPECT_EQ(handle, 0u);
    }
}

}  // namespace
