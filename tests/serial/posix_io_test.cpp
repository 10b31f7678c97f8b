// Reads, writes, time-outs and purges through the Com* operations with the
// Linux back end, over real pseudo-terminals. Timings are checked loosely.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "serial/port.h"
#include "serial/pty_pair.h"
#include "serial/serial_platform.h"
#include "serial/spy_platform.h"

namespace {

using vorev::ComClose;
using vorev::ComPurge;
using vorev::ComRead;
using vorev::ComSetReadTimeout;
using vorev::ComWrite;
using vorev::PortHandle;
using vorev_test::PtyPair;
using vorev_test::SpyPlatform;
using vorev_test::SteadyMs;

// sleep_for blocks for at least the given time and may wake later, so the tests only put lower
// bounds on how long a sleep lasted.
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Bytes the translator sends `afterMs` from now.
std::thread ArriveLater(const PtyPair& pty, std::string bytes, int afterMs) {
    // bytes and afterMs are copied into the thread, but pty is held by reference, so the caller
    // must join the returned thread while the PtyPair still exists. Every test here joins before
    // its fixture is torn down.
    return std::thread([&pty, bytes, afterMs] {
        SleepMs(afterMs);
        vorev_test::WriteMaster(pty, bytes);
    });
}

// Letters a to z, stepping by 7 modulo 26; since 7 and 26 share no factor, 26 bytes pass before a
// letter repeats. Example: i = 0, 1, 2, 3, 4 give 'a', 'h', 'o', 'v', 'c'. A byte that is lost,
// doubled or swapped shifts the sequence, and the comparison catches it.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7) % 26);
    return bytes;
}

// Each test gets a fresh pseudo-terminal whose slave is opened at 57600 Bd with 8 data bits and
// zero for stop bits, parity and handshake; the master side plays the translator.
class PosixIo : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ASSERT_EQ(vorev::ComOpen(pty.slavePath.c_str(), 57600, 8, 0, 0, 0, &handle), vorev::kComOk);
    }
    void TearDown() override {
        // Tests that close the handle themselves set it to 0, so it is not closed a second time
        // here.
        if (handle != 0) ComClose(handle);
    }
    // The Com layer counts time-outs in units of 10 ms, and this division truncates: 3000 ms gives
    // 300 units, and 255 ms would give 25.
    void SetTimeoutMs(std::int32_t ms) { ComSetReadTimeout(handle, ms / 10); }
    // Polls the bytes waiting in the slave's input up to 300 times, 10 ms apart, so it gives up
    // after about 3 s. Tests that must not depend on a read's wait call it first, so the bytes are
    // already queued.
    bool WaitForInput(std::uint32_t count) {
        for (int i = 0; i < 300; ++i) {
            std::uint32_t waiting = 0;
            if (vorev::NativePlatform().inputWaiting(handle, &waiting) && waiting >= count) return true;
            SleepMs(10);
        }
        return false;
    }

    PtyPair pty;
    PortHandle handle = 0;
};

// The reply comes after 100 ms against a 3000 ms time-out, so a finish well under 1500 ms shows
// the read ended on its count, not on its time-out.
TEST_F(PosixIo, ReadReturnsAsSoonAsTheCountIsComplete) {
    SetTimeoutMs(3000);
    std::thread reply = ArriveLater(pty, "0123456789", 100);
    char buffer[16] = {};
    std::int32_t received = -1;
    const std::int64_t start = SteadyMs();
    EXPECT_EQ(ComRead(handle, buffer, 10, &received), vorev::kComOk);
    const std::int64_t elapsed = SteadyMs() - start;
    reply.join();
    EXPECT_EQ(received, 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_LT(elapsed, 1500) << "waited for the time-out instead of the count";
}

// The first platform read waits out its 500 ms with only "abcd". The rest arrives at 750 ms,
// inside the second read's window of 500 to 1000 ms, so the call completes across two reads.
TEST_F(PosixIo, FourThenSevenBytesCompleteAcrossTwoReads) {
    SpyPlatform spy;
    SetTimeoutMs(500);
    std::thread first = ArriveLater(pty, "abcd", 50);
    std::thread second = ArriveLater(pty, "efghijk", 750);  // within the second read's time-out
    char buffer[16] = {};
    std::int32_t received = -1;
    const std::int64_t start = SteadyMs();
    EXPECT_EQ(ComRead(handle, buffer, 11, &received), vorev::kComOk);
    const std::int64_t elapsed = SteadyMs() - start;
    first.join();
    second.join();
    EXPECT_EQ(received, 11);
    EXPECT_EQ(std::string(buffer, 11), "abcdefghijk");
    EXPECT_GE(elapsed, 400) << "the first read ends at its time-out";
    EXPECT_LT(elapsed, 1500);
    // readsGot holds what each platform read returned: 4 then 7, which adds up to the 11 asked
    // for.
    EXPECT_EQ(spy.Record().readsGot, (std::vector<std::uint32_t>{4, 7}));
}

// 4 bytes come in the first 300 ms window and nothing in a second one, so the call fails after
// about 600 ms; 480 is 0.8 × 600. received still reports the 4 bytes.
TEST_F(PosixIo, OnlyFourBytesFailAfterAFurtherSilentTimeOutKeepingThem) {
    SetTimeoutMs(300);
    std::thread reply = ArriveLater(pty, "abcd", 50);
    char buffer[16];
    std::memset(buffer, '.', sizeof buffer);
    std::int32_t received = -1;
    const std::int64_t start = SteadyMs();
    EXPECT_EQ(ComRead(handle, buffer, 11, &received), vorev::kComIoFailed);
    const std::int64_t elapsed = SteadyMs() - start;
    reply.join();
    EXPECT_EQ(received, 4);
    // The fifth byte is still '.', so the failed read wrote nothing past the bytes it received.
    EXPECT_EQ(std::string(buffer, 5), "abcd.");
    EXPECT_GE(elapsed, 480);  // two time-outs of 300 ms, loosely
    EXPECT_LT(elapsed, 3000);
}

// The bounds are 0.8 and 3 times the time-out: 200 ms must land between 160 and 600 ms, and 600 ms
// between 480 and 1800 ms.
TEST_F(PosixIo, SilentLineFailsAfterAboutOneTimeOut) {
    for (const std::int32_t timeoutMs : {200, 600}) {
        SetTimeoutMs(timeoutMs);
        char buffer[8] = {};
        std::int32_t received = -1;
        const std::int64_t start = SteadyMs();
        EXPECT_EQ(ComRead(handle, buffer, 8, &received), vorev::kComIoFailed);
        const std::int64_t elapsed = SteadyMs() - start;
        EXPECT_EQ(received, 0);
        EXPECT_GE(elapsed, timeoutMs * 8 / 10) << timeoutMs;
        EXPECT_LE(elapsed, timeoutMs * 3) << timeoutMs;
    }
    // A read of no bytes asks the device for nothing and does not wait.
    char buffer[1] = {};
    const std::int64_t start = SteadyMs();
    EXPECT_EQ(ComRead(handle, buffer, 0, nullptr), vorev::kComIoFailed);
    EXPECT_LT(SteadyMs() - start, 300);
}

TEST_F(PosixIo, TimeOutZeroTakesWhatHasArrivedAndNeverWaits) {
    // The call returns the previous value: 100 units, i.e. 1000 ms, is what an open leaves in
    // force. It then sets zero.
    EXPECT_EQ(ComSetReadTimeout(handle, 0), 100);  // 1000 ms after open
    char buffer[16] = {};
    std::int32_t received = -1;
    std::int64_t start = SteadyMs();
    // With a zero time-out and an empty line, the read fails at once and reports 0 bytes.
    EXPECT_EQ(ComRead(handle, buffer, 4, &received), vorev::kComIoFailed);
    EXPECT_EQ(received, 0);
    EXPECT_LT(SteadyMs() - start, 300);

    ASSERT_TRUE(vorev_test::WriteMaster(pty, "xyz"));
    // Waiting until the 3 bytes are queued keeps a zero-time-out read from running before the pty
    // has delivered them.
    ASSERT_TRUE(WaitForInput(3));
    start = SteadyMs();
    EXPECT_EQ(ComRead(handle, buffer, 3, &received), vorev::kComOk);
    EXPECT_EQ(std::string(buffer, 3), "xyz");

    ASSERT_TRUE(vorev_test::WriteMaster(pty, "uvw"));
    ASSERT_TRUE(WaitForInput(3));
    // 3 of 10 bytes are there: the read fails but hands over all 3, and adds no wait, since the
    // 300 ms bound covers both reads.
    EXPECT_EQ(ComRead(handle, buffer, 10, &received), vorev::kComIoFailed);
    EXPECT_EQ(received, 3);
    EXPECT_EQ(std::string(buffer, 3), "uvw");
    EXPECT_LT(SteadyMs() - start, 300);
}

TEST_F(PosixIo, SetReadTimeoutReportsThePreviousValueAndSkipsAnUnchangedOne) {
    SpyPlatform spy;
    // Units become ms on the platform: 25 units are written as 250 ms. The second call with the
    // same value returns 25 and makes no platform call.
    EXPECT_EQ(ComSetReadTimeout(handle, 25), 100);
    EXPECT_EQ(spy.Record().timeoutsSetMs, (std::vector<std::uint32_t>{250}));
    EXPECT_EQ(ComSetReadTimeout(handle, 25), 25);
    EXPECT_EQ(spy.Record().timeoutsSetMs.size(), 1u) << "the same value is written again";

    // 255 ms set behind the Com layer reports as 25 units, yet 255 is not 250, so the next call of
    // 25 writes 250 ms again. The comparison is made against the ms in force, not against the
    // units.
    ASSERT_TRUE(vorev::NativePlatform().setReadTimeoutMs(handle, 255));
    EXPECT_EQ(ComSetReadTimeout(handle, 25), 25);  // 255 ms reads as 25 units
    EXPECT_EQ(spy.Record().timeoutsSetMs, (std::vector<std::uint32_t>{250, 250}));

    char buffer[4] = {};
    const std::int64_t start = SteadyMs();
    EXPECT_EQ(ComRead(handle, buffer, 4, nullptr), vorev::kComIoFailed);
    const std::int64_t elapsed = SteadyMs() - start;
    // 200 and 750 ms bracket the 250 ms now in force.
    EXPECT_GE(elapsed, 200);  // the new time-out is the one in force
    EXPECT_LE(elapsed, 750);
}

// Purging 1300 waiting bytes takes discard reads of at most 512 bytes under a 50 ms time-out, then
// puts back the 250 ms set before.
TEST_F(PosixIo, PurgeDiscardsWaitingInputInChunksAndRestoresTheTimeOut) {
    SetTimeoutMs(250);
    ASSERT_TRUE(vorev_test::WriteMaster(pty, Pattern(1300)));
    ASSERT_TRUE(WaitForInput(1300));

    SpyPlatform spy;
    const std::int64_t start = SteadyMs();
    EXPECT_EQ(ComPurge(handle), vorev::kComOk);
    const std::int64_t elapsed = SteadyMs() - start;
    // 512 + 512 + 276 = 1300; the short third read is the one that waits.
    EXPECT_EQ(spy.Record().readsGot, (std::vector<std::uint32_t>{512, 512, 276}));
    EXPECT_EQ(spy.Record().timeoutsSetMs, (std::vector<std::uint32_t>{50, 250}));
    EXPECT_GE(elapsed, 40) << "the last discard read waits out its 50 ms";
    EXPECT_LT(elapsed, 1000);

    std::uint32_t waiting = 99;
    EXPECT_TRUE(vorev::NativePlatform().inputWaiting(handle, &waiting));
    EXPECT_EQ(waiting, 0u);
    // Reporting 25 units shows the purge put back the 250 ms and not its own 50 ms.
    EXPECT_EQ(ComSetReadTimeout(handle, 25), 25);
}

// With nothing waiting, the purge issues no read and no time-out change, and so it returns within
// 200 ms even under a 2 s time-out.
TEST_F(PosixIo, PurgeWithNothingWaitingReturnsAtOnceAndLeavesTheTimeOut) {
    SetTimeoutMs(2000);
    SpyPlatform spy;
    const std::int64_t start = SteadyMs();
    EXPECT_EQ(ComPurge(handle), vorev::kComOk);
    EXPECT_LT(SteadyMs() - start, 200);
    EXPECT_TRUE(spy.Record().readsGot.empty());
    EXPECT_TRUE(spy.Record().timeoutsSetMs.empty());
}

TEST_F(PosixIo, WritesReachTheLineInFullAlsoWhenTheyOutgrowTheBuffers) {
    std::int32_t written = -1;
    EXPECT_EQ(ComWrite(handle, "logon\r", 6, &written), vorev::kComOk);
    EXPECT_EQ(written, 6);
    EXPECT_EQ(vorev_test::ReadMaster(pty, 6, 2000), "logon\r");

    const std::string big = Pattern(200000);  // far more than the pty holds: the write waits for room
    std::string seen;
    // The master is drained on its own thread, started 50 ms ahead, so the write can make room and
    // finish; the read allows up to 20 s.
    std::thread reader([&] { seen = vorev_test::ReadMaster(pty, big.size(), 20000); });
    SleepMs(50);
    EXPECT_EQ(ComWrite(handle, big.data(), static_cast<std::int32_t>(big.size()), &written), vorev::kComOk);
    reader.join();
    EXPECT_EQ(written, static_cast<std::int32_t>(big.size()));
    EXPECT_TRUE(seen == big) << "got " << seen.size() << " bytes";
}

// Nothing drains the master, so the write fills the pty and stops. It must give up with
// kComShortWrite and a partial count, no sooner than 3 s and within 20 s.
TEST_F(PosixIo, AWriteThatTheLineStopsTakingEndsShortAfterTheStallLimit) {
    const std::string big = Pattern(400000);  // nobody reads the master
    std::int32_t written = -1;
    const std::int64_t start = SteadyMs();
    EXPECT_EQ(ComWrite(handle, big.data(), static_cast<std::int32_t>(big.size()), &written), vorev::kComShortWrite);
    const std::int64_t elapsed = SteadyMs() - start;
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<std::int32_t>(big.size()));
    EXPECT_GE(elapsed, 3000);
    EXPECT_LT(elapsed, 20000);
}

// The master closes 200 ms into a read with a 5 s time-out. Ending under 2500 ms shows the hang-up
// ended the wait, not the time-out.
TEST_F(PosixIo, HangUpFailsAWaitingReadAtOnceAndEveryOperationAfterIt) {
    SetTimeoutMs(5000);
    std::thread hangUp([this] {
        SleepMs(200);
        pty.CloseMaster();
    });
    char buffer[8] = {};
    std::int32_t received = -1;
    std::int64_t start = SteadyMs();
    EXPECT_EQ(ComRead(handle, buffer, 8, &received), vorev::kComIoFailed);
    EXPECT_LT(SteadyMs() - start, 2500) << "the read waited out its time-out after the hang-up";
    hangUp.join();
    EXPECT_EQ(received, 0);

    start = SteadyMs();
    EXPECT_EQ(ComRead(handle, buffer, 8, &received), vorev::kComIoFailed);
    EXPECT_LT(SteadyMs() - start, 1000);
    std::int32_t written = -1;
    EXPECT_EQ(ComWrite(handle, "logoff\r", 7, &written), vorev::kComIoFailed);
    EXPECT_EQ(written, -1) << "a failed write leaves the count alone";
    // After a hang-up, a purge returns kComOpenFailed, while reads and writes return kComIoFailed.
    EXPECT_EQ(ComPurge(handle), vorev::kComOpenFailed);
    EXPECT_LT(SteadyMs() - start, 1000);
    // Close still succeeds on a hung-up line; zeroing handle keeps TearDown from closing it again.
    EXPECT_EQ(ComClose(handle), vorev::kComOk);
    handle = 0;
}

// Only the signal handler adds to this counter, and the test reads it afterwards to prove signals
// really arrived.
std::atomic<int> g_signalsSeen{0};
void CountSignal(int) { g_signalsSeen.fetch_add(1); }

// Interrupts the thread that created it with SIGUSR1 every few ms (handler
// installed without SA_RESTART, so waits really see EINTR).
class SignalStorm {
  public:
    // The target is the thread that builds the storm, which is the test thread making the Com
    // calls.
    SignalStorm() : target_(pthread_self()) {
        struct sigaction action {};
        action.sa_handler = CountSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        // With sa_flags 0 (no SA_RESTART), an interrupted system call fails with EINTR instead of
        // being restarted; the old action is kept for the destructor.
        sigaction(SIGUSR1, &action, &previous_);
        // The count is reset before the pinger starts, so it covers only this storm.
        g_signalsSeen = 0;
        pinger_ = std::thread([this] {
            while (!stop_) {
                pthread_kill(target_, SIGUSR1);
                SleepMs(5);
            }
        });
    }
    // The pinger is stopped and joined before the old action comes back. Under the default action
    // for SIGUSR1, a late signal would end the process.
    ~SignalStorm() {
        stop_ = true;
        pinger_.join();
        sigaction(SIGUSR1, &previous_, nullptr);
    }

  private:
    pthread_t target_;
    std::atomic<bool> stop_{false};
    std::thread pinger_;
    struct sigaction previous_ {};
};

// Each phase runs under a SIGUSR1 every 5 ms: a read that completes, a read that times out, a
// pause, and a write larger than the pty holds.
TEST_F(PosixIo, SignalsDoNotBreakReadsWritesOrPauses) {
    SignalStorm storm;

    SetTimeoutMs(2000);
    std::thread reply = ArriveLater(pty, "12345", 300);
    char buffer[8] = {};
    std::int32_t received = -1;
    EXPECT_EQ(ComRead(handle, buffer, 5, &received), vorev::kComOk);
    reply.join();
    EXPECT_EQ(std::string(buffer, 5), "12345");

    SetTimeoutMs(300);
    std::int64_t start = SteadyMs();
    EXPECT_EQ(ComRead(handle, buffer, 5, &received), vorev::kComIoFailed);
    std::int64_t elapsed = SteadyMs() - start;
    // 240 is 0.8 × 300: a wait cut short by EINTR must resume for the time that is left.
    EXPECT_GE(elapsed, 240) << "an interrupted wait ended the read early";
    EXPECT_LE(elapsed, 900);

    start = SteadyMs();
    vorev::Pause(300);
    // The pause must last its full 300 ms even though signals keep interrupting it.
    EXPECT_GE(SteadyMs() - start, 299);

    const std::string big = Pattern(150000);
    std::string seen;
    std::thread reader([&] { seen = vorev_test::ReadMaster(pty, big.size(), 20000); });
    std::int32_t written = -1;
    EXPECT_EQ(ComWrite(handle, big.data(), static_cast<std::int32_t>(big.size()), &written), vorev::kComOk);
    reader.join();
    EXPECT_EQ(written, static_cast<std::int32_t>(big.size()));
    EXPECT_TRUE(seen == big);
    // More than 20 signals over the run shows the storm really hit the calls, so their passing is
    // meaningful.
    EXPECT_GT(g_signalsSeen.load(), 20);
}

// Pause is measured by both the test's steady clock and the platform's nowMs. Each must see at
// least 119 ms and less than 1 s.
TEST(PosixPause, PausesForRealOnAMonotonicClock) {
    const vorev::SerialPlatform& platform = vorev::NativePlatform();
    const std::uint64_t before = platform.nowMs();
    const std::int64_t start = SteadyMs();
    vorev::Pause(120);
    const std::int64_t elapsed = SteadyMs() - start;
    EXPECT_GE(elapsed, 119);
    EXPECT_LT(elapsed, 1000);
    const std::uint64_t after = platform.nowMs();
    EXPECT_GE(after - before, 119u);
    EXPECT_LT(after - before, 1000u);
}

}  // namespace
