// The Linux back end's read-ahead: a read of a few bytes takes whatever has
// arrived into the handle's buffer, and later reads are served from it. The
// bytes must come out in order and exactly once, count as waiting input, go
// with a purge and with the device's close, and never pass to another handle.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "serial/port.h"
#include "serial/pty_pair.h"
#include "serial/serial_platform.h"

namespace {

using vorev::ComClose;
using vorev::ComPurge;
using vorev::ComRead;
using vorev::ComSetReadTimeout;
using vorev::PortHandle;
using vorev_test::PtyPair;
using vorev_test::SteadyMs;

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7) % 26);
    return bytes;
}

class ReadAhead : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(pty.OpenObserver());
        Open();
    }
    void TearDown() override {
        if (handle != 0) ComClose(handle);
    }
    void Open() {
        ASSERT_EQ(vorev::ComOpen(pty.slavePath.c_str(), 57600, 8, 0, 0, 0, &handle), vorev::kComOk);
        ComSetReadTimeout(handle, 30);  // 300 ms
    }
    // Sends `bytes` from the translator's side and waits until the line has them.
    void Arrive(const std::string& bytes) {
        const std::uint32_t before = Waiting();
        ASSERT_TRUE(vorev_test::WriteMaster(pty, bytes));
        for (int i = 0; i < 300 && Waiting() < before + bytes.size(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(Waiting(), before + bytes.size());
    }
    std::uint32_t Waiting() const {
        std::uint32_t count = 0;
        EXPECT_TRUE(vorev::NativePlatform().inputWaiting(handle, &count));
        return count;
    }
    // Bytes in the terminal's own queue, not yet taken by the back end.
    int InTerminal() const {
        int count = -1;
        EXPECT_EQ(ioctl(pty.observer, TIOCINQ, &count), 0);
        return count;
    }
    std::string ReadEach(std::size_t count) { return vorev_test::ReadEachByte(handle, count); }

    PtyPair pty;
    PortHandle handle = 0;
};

TEST_F(ReadAhead, ByteByByteReadsKeepOrderAcrossBurstsAndCountAsWaiting) {
    Arrive("MONITOR UNIT");
    EXPECT_EQ(ReadEach(1), "M");
    EXPECT_EQ(InTerminal(), 0) << "the burst was not taken in one read";
    EXPECT_EQ(Waiting(), 11u) << "buffered bytes are waiting input";
    Arrive(" 01\r\n");  // a later burst queues behind the buffered bytes
    EXPECT_EQ(Waiting(), 16u);
    EXPECT_EQ(ReadEach(16), "ONITOR UNIT 01\r\n");
    EXPECT_EQ(Waiting(), 0u);

    // A read longer than what is buffered takes the buffer first, then waits
    // for the line.
    Arrive("abcdef");
    EXPECT_EQ(ReadEach(1), "a");
    std::thread later([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        vorev_test::WriteMaster(pty, "ghijk");
    });
    char buffer[16] = {};
    std::int32_t received = -1;
    EXPECT_EQ(ComRead(handle, buffer, 10, &received), vorev::kComOk);
    later.join();
    EXPECT_EQ(std::string(buffer, 10), "bcdefghijk");

    // Reads as long as the buffer and longer, after a buffered start.
    const std::string big = Pattern(900);
    Arrive(big);
    std::string got = ReadEach(3);
    std::string rest(big.size() - 3, '\0');
    EXPECT_EQ(ComRead(handle, rest.data(), static_cast<std::int32_t>(rest.size()), &received), vorev::kComOk);
    EXPECT_TRUE(got + rest == big);
}

TEST_F(ReadAhead, TimeOutZeroServesBufferedBytesAndTakesNoMore) {
    Arrive("xyz");
    EXPECT_EQ(ReadEach(1), "x");
    ComSetReadTimeout(handle, 0);
    char buffer[8] = {};
    std::int32_t received = -1;
    const std::int64_t start = SteadyMs();
    EXPECT_EQ(ComRead(handle, buffer, 5, &received), vorev::kComIoFailed);
    EXPECT_LT(SteadyMs() - start, 300);
    EXPECT_EQ(received, 2);
    EXPECT_EQ(std::string(buffer, 2), "yz");
}

TEST_F(ReadAhead, PurgeDiscardsBufferedBytesWithTheTerminals) {
    Arrive("stale reply");
    EXPECT_EQ(ReadEach(1), "s");
    Arrive("+++");
    EXPECT_EQ(ComPurge(handle), vorev::kComOk);
    EXPECT_EQ(Waiting(), 0u);
    char byte = 0;
    EXPECT_EQ(ComRead(handle, &byte, 1, nullptr), vorev::kComIoFailed) << "a buffered byte survived the purge";
    Arrive("P");
    EXPECT_EQ(ReadEach(1), "P");
}

TEST_F(ReadAhead, CloseDropsBufferedBytesAndTheNextOpenStartsEmpty) {
    Arrive("old bytes");
    EXPECT_EQ(ReadEach(1), "o");
    ASSERT_EQ(ComClose(handle), vorev::kComOk);
    handle = 0;
    Open();  // the freed slot comes back with a new generation
    EXPECT_EQ(Waiting(), 0u);
    Arrive("new");
    EXPECT_EQ(ReadEach(3), "new");
}

TEST_F(ReadAhead, BufferedBytesAreDeliveredBeforeAHangUpFailsTheRead) {
    Arrive("bye");
    EXPECT_EQ(ReadEach(1), "b");
    pty.CloseMaster();
    EXPECT_EQ(ReadEach(3), "ye");
    char byte = 0;
    const std::int64_t start = SteadyMs();
    EXPECT_EQ(ComRead(handle, &byte, 1, nullptr), vorev::kComIoFailed);
    EXPECT_LT(SteadyMs() - start, 250) << "the read waited out its time-out after the hang-up";
}

TEST(ReadAheadHandles, EachHandleReadsOnlyItsOwnDevice) {
    PtyPair first;
    PtyPair second;
    ASSERT_TRUE(first.ok() && second.ok());
    PortHandle a = 0;
    PortHandle b = 0;
    ASSERT_EQ(vorev::ComOpen(first.slavePath.c_str(), 9600, 8, 0, 0, 0, &a), vorev::kComOk);
    ASSERT_EQ(vorev::ComOpen(second.slavePath.c_str(), 9600, 8, 0, 0, 0, &b), vorev::kComOk);
    ASSERT_TRUE(vorev_test::WriteMaster(first, "AAAA"));
    ASSERT_TRUE(vorev_test::WriteMaster(second, "bbbb"));
    std::string fromA;
    std::string fromB;
    for (int i = 0; i < 4; ++i) {
        char byte = 0;
        if (ComRead(a, &byte, 1, nullptr) == vorev::kComOk) fromA += byte;
        if (ComRead(b, &byte, 1, nullptr) == vorev::kComOk) fromB += byte;
    }
    EXPECT_EQ(fromA, "AAAA");
    EXPECT_EQ(fromB, "bbbb");
    EXPECT_EQ(ComClose(a), vorev::kComOk);
    EXPECT_EQ(ComClose(b), vorev::kComOk);
}

}  // namespace
