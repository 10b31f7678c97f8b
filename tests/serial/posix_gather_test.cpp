// The Linux back end on a line that delivers a reply one byte per byte time,
// as a translator at 9600 Bd does: a reader that must wait while the line is
// still delivering lets bytes gather before it waits again. Every byte must
// still come out in order and exactly once, the read time-out must still be
// kept, and the reader must wake far less often than once per byte.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <string>
#include <thread>

#include "serial/port.h"
#include "serial/pty_pair.h"
#include "serial/serial_platform.h"

namespace {

using vorev::ComClose;
using vorev::ComRead;
using vorev::ComSetReadTimeout;
using vorev::PortHandle;
using vorev_test::PtyPair;
using vorev_test::SteadyMs;

constexpr std::uint16_t kBaud = 9600;
constexpr long kByteTimeNs = 10L * 1000000000L / kBaud;

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + (i * 5) % 26);
    return bytes;
}

// Voluntary context switches of the calling thread: one per wait that slept.
long WaitsOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Plays a translator that sends `bytes` one at a time, one byte time apart.
class PacedTranslator {
  public:
    PacedTranslator(const PtyPair& pty, std::string bytes)
        : thread_([&pty, bytes = std::move(bytes)] {
              timespec next{};
              clock_gettime(CLOCK_MONOTONIC, &next);
              for (const char byte : bytes) {
                  next.tv_nsec += kByteTimeNs;
                  if (next.tv_nsec >= 1000000000L) {
                      next.tv_nsec -= 1000000000L;
                      ++next.tv_sec;
                  }
                  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {
                  }
                  if (!vorev_test::WriteMaster(pty, std::string(1, byte))) return;
              }
          }) {}
    ~PacedTranslator() { thread_.join(); }
    PacedTranslator(const PacedTranslator&) = delete;
    PacedTranslator& operator=(const PacedTranslator&) = delete;

  private:
    std::thread thread_;
};

class Gather : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ASSERT_EQ(vorev::ComOpen(pty.slavePath.c_str(), kBaud, 8, 0, 0, 0, &handle), vorev::kComOk);
        ComSetReadTimeout(handle, 50);  // 500 ms
    }
    void TearDown() override {
        if (handle != 0) ComClose(handle);
    }
    std::string ReadEach(std::size_t count) { return vorev_test::ReadEachByte(handle, count); }

    PtyPair pty;
    PortHandle handle = 0;
};

// A page read byte by byte until its end, and a reply of known length read
// whole: without gathering, each would wake about once per byte.
TEST_F(Gather, PacedRepliesArriveWholeWithFewWakeUps) {
    struct Case {
        const char* name;
        std::size_t size;
        bool byteByByte;
    };
    for (const Case& c : {Case{"page read byte by byte", 300, true}, Case{"reply read whole", 430, false}}) {
        SCOPED_TRACE(c.name);
        const std::string reply = Pattern(c.size);
        const long waitsBefore = WaitsOfThisThread();
        std::string got;
        {
            PacedTranslator translator(pty, reply);
            if (c.byteByByte) {
                got = ReadEach(reply.size());
            } else {
                got.assign(reply.size(), '\0');
                std::int32_t received = -1;
                EXPECT_EQ(ComRead(handle, got.data(), static_cast<std::int32_t>(got.size()), &received), vorev::kComOk);
                EXPECT_EQ(received, static_cast<std::int32_t>(reply.size()));
            }
        }
        const long waits = WaitsOfThisThread() - waitsBefore;
        EXPECT_TRUE(got == reply) << "bytes lost, doubled or out of order";
        EXPECT_LT(waits, static_cast<long>(c.size / 4)) << "the reader woke for nearly every byte";
    }
}

// Replies read byte by byte to their end, each after a telegram, as pages
// are: once a reply of a length has been seen, the next of that length is
// gathered up to its end in a few wake-ups; replies shorter or longer than
// any seen before still arrive whole.
TEST_F(Gather, RepliesOfARepeatedLengthAreGatheredToTheirEnd) {
    const auto exchange = [this](std::size_t size, long* waits) {
        EXPECT_EQ(vorev::ComWrite(handle, "\r", 1, nullptr), vorev::kComOk);
        const std::string reply = Pattern(size);
        const long before = WaitsOfThisThread();
        std::string got;
        {
            PacedTranslator translator(pty, reply);
            got = ReadEach(reply.size());
        }
        *waits = WaitsOfThisThread() - before;
        return got == reply;
    };
    long firstWaits = 0;
    long laterWaits = 0;
    EXPECT_TRUE(exchange(600, &firstWaits));
    EXPECT_TRUE(exchange(600, &laterWaits));
    EXPECT_LT(laterWaits, 600 / 24) << "the second reply of the length was not gathered to its end";
    EXPECT_LT(laterWaits, firstWaits);

    long waits = 0;
    EXPECT_TRUE(exchange(500, &waits)) << "a shorter reply was cut";
    EXPECT_TRUE(exchange(700, &waits)) << "a longer reply was cut";
}

// Gathering ends where the read's time-out ends: a reply that stops short
// leaves the next read failing after its time-out, not earlier, with every
// byte that came delivered first.
TEST_F(Gather, ReplyThatStopsShortStillEndsInTheReadTimeOut) {
    ComSetReadTimeout(handle, 5);  // 50 ms
    const std::string reply = Pattern(40);
    std::string got;
    std::int64_t waited = 0;
    {
        PacedTranslator translator(pty, reply);
        got = ReadEach(reply.size());
        char byte = 0;
        const std::int64_t start = SteadyMs();
        EXPECT_EQ(ComRead(handle, &byte, 1, nullptr), vorev::kComIoFailed);
        waited = SteadyMs() - start;
    }
    EXPECT_TRUE(got == reply);
    EXPECT_GE(waited, 50) << "the read gave up before its time-out";
    EXPECT_LT(waited, 1000) << "the read outlasted its time-out by far";

    // The line has been quiet since: a new reply is read as before.
    {
        PacedTranslator translator(pty, "P01\r\n");
        EXPECT_EQ(ReadEach(5), "P01\r\n");
    }
}

}  // namespace
