// The shared read path on a simulated line with a virtual clock: replies
// delivered byte by byte, in a UART's 16-byte bursts, in a USB adapter's
// 62-byte chunks behind a 16 ms latency timer, with page lengths that repeat
// or vary, read byte by byte to their end or whole. Every byte must come out
// in order and exactly once, the end of a reply must be seen soon after it
// arrived, the reader must wake far less often than once per byte where the
// line delivers byte by byte, no wait may run past the read's deadline, and
// no read may write outside the read-ahead buffer.
#include "serial/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using vorev::Arrival;
using vorev::LineAccess;
using vorev::LinePrimitives;
using vorev::ReadAhead;

constexpr std::uint64_t kMs = 1000000u;
constexpr std::uint64_t kS(std::uint64_t seconds) { return seconds * 1000 * kMs; }
// The virtual clock starts late enough that no instant is 0 ("no input yet").
constexpr std::uint64_t kStartNs = 1000 * kMs;
constexpr std::uint64_t kReadTimeoutNs = 1000 * kMs;

struct Delivery {
    std::uint64_t atNs;
    std::string bytes;
};

// A device whose input arrives as scheduled on a virtual clock. It keeps what
// the read path asked of it: each read's target range, the waits that ended
// by arrival and the sleeps.
struct FakeLine {
    std::vector<Delivery> schedule;
    std::size_t next = 0;
    std::string queue;
    std::uint64_t now = kStartNs;
    bool waitByReading = false;        // a wait takes the first byte, as ReadFile does
    std::uint32_t claimedWaiting = 0;  // non-zero: the count the device claims instead
    std::uint32_t overReported = 0;    // added to what a read reports
    std::size_t failAfterReads = SIZE_MAX;
    std::size_t reads = 0;
    int wakeUps = 0;
    int sleeps = 0;
    const std::uint8_t* bufferBegin = nullptr;
    const std::uint8_t* bufferEnd = nullptr;
    bool wroteOutside = false;

    void Arrive() {
        while (next < schedule.size() && schedule[next].atNs <= now) queue += schedule[next++].bytes;
    }
    void Deliver(std::vector<Delivery> deliveries) {
        for (Delivery& delivery : deliveries) schedule.push_back(std::move(delivery));
    }
    std::uint64_t LastArrivalNs() const { return schedule.empty() ? 0 : schedule.back().atNs; }
};

FakeLine& Line(void* line) { return *static_cast<FakeLine*>(line); }

bool Waiting(void* line, std::uint32_t* count) {
    FakeLine& fake = Line(line);
    fake.Arrive();
    *count = fake.claimedWaiting != 0 ? fake.claimedWaiting : static_cast<std::uint32_t>(fake.queue.size());
    return true;
}

bool ReadWaiting(void* line, std::uint8_t* into, std::uint32_t room, std::uint32_t* got) {
    FakeLine& fake = Line(line);
    if (into < fake.bufferBegin || into + room > fake.bufferEnd) fake.wroteOutside = true;
    if (fake.reads++ >= fake.failAfterReads) return false;
    fake.Arrive();
    const std::size_t n = std::min<std::size_t>(room, fake.queue.size());
    std::copy(fake.queue.begin(), fake.queue.begin() + static_cast<std::ptrdiff_t>(n), into);
    fake.queue.erase(0, n);
    *got = static_cast<std::uint32_t>(n) + fake.overReported;
    return true;
}

Arrival AwaitInput(void* line, std::uint64_t deadlineNs, std::uint8_t* into, std::uint32_t* took) {
    FakeLine& fake = Line(line);
    fake.Arrive();
    if (fake.queue.empty()) {
        if (fake.next == fake.schedule.size() || fake.schedule[fake.next].atNs > deadlineNs) {
            fake.now = std::max(fake.now, deadlineNs);
            return Arrival::kTimedOut;
        }
        fake.now = fake.schedule[fake.next].atNs;
        fake.Arrive();
        ++fake.wakeUps;
    }
    if (fake.waitByReading) {
        if (into < fake.bufferBegin || into + 1 > fake.bufferEnd) fake.wroteOutside = true;
        *into = static_cast<std::uint8_t>(fake.queue[0]);
        fake.queue.erase(0, 1);
        *took = 1;
    }
    return Arrival::kInput;
}

FakeLine* g_sleeper = nullptr;  // the clock the sleeps advance

void SleepUntil(std::uint64_t wakeNs) {
    g_sleeper->now = std::max(g_sleeper->now, wakeNs);
    ++g_sleeper->sleeps;
}

std::uint64_t Now() { return g_sleeper->now; }

constexpr LinePrimitives kFake{Waiting, ReadWaiting, AwaitInput, SleepUntil, Now};

std::string Page(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + (seed + i * 7) % 26);
    return bytes;
}

enum class Mode { kByteByByte, kFifo16, kUsb62 };

const char* ModeName(Mode mode) {
    switch (mode) {
        case Mode::kByteByByte: return "byte by byte";
        case Mode::kFifo16: return "16-byte FIFO bursts";
        case Mode::kUsb62: return "62-byte USB chunks, 16 ms latency timer";
    }
    return "";
}

// How `reply`, whose first byte begins on the wire at `startNs`, reaches the
// reader: each byte is on the line one byte time `byteNs`.
std::vector<Delivery> Delivered(const std::string& reply, Mode mode, std::uint64_t startNs, std::uint64_t byteNs) {
    std::vector<Delivery> out;
    const auto onWire = [&](std::size_t i) { return startNs + (i + 1) * byteNs; };  // byte i complete
    if (mode == Mode::kByteByByte) {
        for (std::size_t i = 0; i < reply.size(); ++i) out.push_back({onWire(i), reply.substr(i, 1)});
    } else if (mode == Mode::kFifo16) {
        // Full bursts at the end of their line time; the last, partial one
        // after 4 byte times of silence.
        for (std::size_t i = 0; i < reply.size(); i += 16) {
            const std::size_t n = std::min<std::size_t>(16, reply.size() - i);
            out.push_back({onWire(i + n - 1) + (n < 16 ? 4 * byteNs : 0), reply.substr(i, n)});
        }
    } else {
        // 62 bytes gathered, or whatever gathered when the 16 ms timer runs out.
        const std::uint64_t latency = 16 * kMs;
        std::size_t i = 0;
        std::uint64_t tick = startNs + latency;
        while (i < reply.size()) {
            std::size_t n = 0;
            while (i + n < reply.size() && n < 62 && onWire(i + n) <= tick) ++n;
            if (n == 62) {
                out.push_back({onWire(i + n - 1), reply.substr(i, n)});
                tick = onWire(i + n - 1) + latency;
            } else {
                if (n > 0) out.push_back({tick, reply.substr(i, n)});
                tick += latency;
            }
            i += n;
        }
    }
    return out;
}

class ReadPath {
  public:
    explicit ReadPath(std::uint32_t baud) : byteNs(vorev::ByteTimeNs(baud)) {
        g_sleeper = &line;
        line.bufferBegin = ahead.bytes;
        line.bufferEnd = ahead.bytes + sizeof ahead.bytes;
    }
    ~ReadPath() { g_sleeper = nullptr; }
    ReadPath(const ReadPath&) = delete;
    ReadPath& operator=(const ReadPath&) = delete;

    bool Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t* got) {
        const LineAccess access{&kFake, &line, byteNs};
        return vorev::ReadThroughAhead(ahead, access, buffer, count, line.now + kReadTimeoutNs, got);
    }

    // A page as the block read takes it: one-byte reads until its end.
    std::string ReadEachByte(std::size_t size) {
        std::string got;
        for (std::size_t i = 0; i < size; ++i) {
            std::uint8_t byte = 0;
            std::uint32_t n = 0;
            if (!Read(&byte, 1, &n) || n != 1) break;
            got += static_cast<char>(byte);
        }
        return got;
    }

    std::string ReadWhole(std::size_t size) {
        std::string got(size, '\0');
        std::uint32_t n = 0;
        Read(reinterpret_cast<std::uint8_t*>(got.data()), static_cast<std::uint32_t>(size), &n);
        got.resize(n);
        return got;
    }

    // A telegram goes out; the reply starts on the wire 2 ms later.
    void Exchange(const std::string& reply, Mode mode) {
        vorev::NoteWrite(ahead);
        line.Deliver(Delivered(reply, mode, line.now + 2 * kMs, byteNs));
    }

    std::uint64_t byteNs;
    FakeLine line;
    ReadAhead ahead{};
};

struct PagesCase {
    Mode mode;
    std::uint32_t baud;
    std::vector<std::size_t> lengths;  // one page per length, in order
    bool byteByByteRead;
    bool waitByReading;
    // Bounds, for every page from `judgedFrom` on: how late its end is seen
    // (in byte times), and how many waits (wake-ups by arrival and sleeps) it
    // costs.
    std::size_t judgedFrom;
    std::uint64_t maxLateBytes;
    int maxWaits;
};

TEST(ReadThroughAhead, RepliesArriveWholeAndTheirEndIsSeenSoonWithFewWaits) {
    const std::vector<std::size_t> repeated{540, 610, 480, 540, 610, 480};
    const std::vector<std::size_t> varying{540, 547, 536, 552, 533, 549, 541};
    const std::vector<std::size_t> jumping{540, 640, 480, 600, 500};
    const std::vector<std::size_t> lists{430, 430, 430};
    const std::vector<PagesCase> cases{
        // Byte by byte: a repeated length is gathered to its end in steps of
        // 64 byte times; a length far from every one seen before is seen late
        // by at most one gather.
        {Mode::kByteByByte, 9600, repeated, true, false, 3, 1, 2 * 610 / 64 + 4},
        {Mode::kByteByByte, 57600, repeated, true, false, 3, 1, 2 * 610 / 64 + 4},
        {Mode::kByteByByte, 9600, repeated, true, true, 3, 1, 2 * 610 / 64 + 4},
        // Once two remembered lengths differ by a few bytes (from the third
        // page on), each end near them is seen at most a byte time late.
        {Mode::kByteByByte, 9600, varying, true, false, 2, 1, 2 * 552 / 12 + 4},
        {Mode::kByteByByte, 19200, varying, true, true, 2, 1, 2 * 552 / 12 + 4},
        {Mode::kByteByByte, 9600, jumping, true, false, 1, vorev::kGatherMaxBytes, 2 * 640 / 12 + 4},
        // Bursts and chunks: one wake-up per delivery, each end seen as it arrives.
        {Mode::kFifo16, 9600, repeated, true, false, 1, 0, 610 / 16 + 2},
        {Mode::kFifo16, 57600, varying, true, true, 1, 0, 552 / 16 + 2},
        {Mode::kUsb62, 9600, repeated, true, false, 1, 0, 610 * 1042 / 16000 + 3},
        {Mode::kUsb62, 57600, varying, true, true, 1, 0, 552 / 62 + 3},
        // Replies of known length read whole: never seen late in any mode.
        // (A gather is measured from when its read took bytes, at most a byte
        // time after they arrived.)
        {Mode::kByteByByte, 9600, lists, false, false, 0, 1, 2 * 430 / 64 + 4},
        {Mode::kFifo16, 19200, lists, false, true, 0, 1, 2 * 430 / 16 + 4},
        {Mode::kUsb62, 57600, lists, false, false, 0, 1, 2 * 430 / 62 + 3},
    };
    for (const PagesCase& c : cases) {
        SCOPED_TRACE(testing::Message() << ModeName(c.mode) << " at " << c.baud << " Bd, "
                                        << (c.byteByByteRead ? "read byte by byte" : "read whole")
                                        << (c.waitByReading ? ", waits by reading a byte" : ""));
        ReadPath path(c.baud);
        path.line.waitByReading = c.waitByReading;
        for (std::size_t page = 0; page < c.lengths.size(); ++page) {
            SCOPED_TRACE(testing::Message() << "page " << page << " of " << c.lengths[page] << " bytes");
            const std::string reply = Page(c.lengths[page], static_cast<char>(page));
            path.Exchange(reply, c.mode);
            const int waitsBefore = path.line.wakeUps + path.line.sleeps;
            const std::string got = c.byteByByteRead ? path.ReadEachByte(reply.size()) : path.ReadWhole(reply.size());
            ASSERT_TRUE(got == reply) << "bytes lost, doubled or out of order";
            const std::uint64_t late = path.line.now - path.line.LastArrivalNs();
            const int waits = path.line.wakeUps + path.line.sleeps - waitsBefore;
            if (page < c.judgedFrom) continue;
            EXPECT_LE(late, c.maxLateBytes * path.byteNs) << "the end was seen " << late / 1000 << " us late";
            EXPECT_LE(waits, c.maxWaits);
        }
        EXPECT_FALSE(path.line.wroteOutside);
    }
}

// Without gathering a byte-by-byte line costs a wake-up per byte: the gather
// is what keeps a page to a few.
TEST(ReadThroughAhead, ByteByByteLineWithoutGatheringWakesPerByte) {
    ReadPath path(0);  // a rate of 0 never gathers
    vorev::NoteWrite(path.ahead);
    for (std::size_t i = 0; i < 100; ++i) path.line.schedule.push_back({kStartNs + (i + 1) * kMs, "x"});
    EXPECT_EQ(path.ReadEachByte(100), std::string(100, 'x'));
    EXPECT_EQ(path.line.wakeUps, 100);
    EXPECT_EQ(path.line.sleeps, 0);
}

TEST(ReadThroughAhead, TimeOuts) {
    // A reply that stops short: the read of its length hands over what came
    // at its deadline, the next read fails a whole time-out later.
    {
        ReadPath path(9600);
        const std::uint64_t start = path.line.now;
        path.Exchange(Page(200, 'a'), Mode::kByteByByte);
        EXPECT_EQ(path.ReadWhole(430), Page(200, 'a'));
        EXPECT_EQ(path.line.now, start + kReadTimeoutNs);
        std::uint8_t byte = 0;
        std::uint32_t got = 7;
        EXPECT_TRUE(path.Read(&byte, 1, &got));
        EXPECT_EQ(got, 0u);
        EXPECT_EQ(path.line.now, start + 2 * kReadTimeoutNs);
    }
    // Read byte by byte: the read after the last byte gathers, then waits to
    // its deadline and not a moment longer.
    for (const bool waitByReading : {false, true}) {
        ReadPath path(9600);
        path.line.waitByReading = waitByReading;
        path.Exchange(Page(40, 'b'), Mode::kByteByByte);
        EXPECT_EQ(path.ReadEachByte(40), Page(40, 'b'));
        const std::uint64_t start = path.line.now;
        EXPECT_EQ(path.ReadEachByte(1), "");
        EXPECT_EQ(path.line.now, start + kReadTimeoutNs);
    }
    // A gather never runs past the deadline: a read with a short time-out on
    // a line still delivering.
    {
        ReadPath path(1200);  // 8.3 ms a byte: 64 byte times would be 533 ms
        path.Exchange(Page(300, 'c'), Mode::kByteByByte);
        EXPECT_EQ(path.ReadEachByte(2), Page(2, 'c'));
        const std::uint64_t start = path.line.now;
        std::uint8_t buffer[300];
        std::uint32_t got = 0;
        const LineAccess access{&kFake, &path.line, path.byteNs};
        EXPECT_TRUE(vorev::ReadThroughAhead(path.ahead, access, buffer, 298, start + 20 * kMs, &got));
        EXPECT_LE(path.line.now, start + 20 * kMs);
        EXPECT_GE(got, 1u);
    }
}

TEST(ReadThroughAhead, ReadsStayInsideTheBufferWhateverTheDeviceClaims) {
    for (const bool waitByReading : {false, true}) {
        ReadPath path(9600);
        path.line.waitByReading = waitByReading;
        path.line.claimedWaiting = 5000;
        path.line.Deliver({{kStartNs + kMs, Page(900, 'd')}});
        const std::string first = path.ReadEachByte(3);
        const std::string rest = path.ReadWhole(897);
        EXPECT_TRUE(first + rest == Page(900, 'd'));
        EXPECT_FALSE(path.line.wroteOutside);
        EXPECT_LE(vorev::Buffered(path.ahead), vorev::kReadAheadSize);
    }
    // A read that reports more than it was asked for is taken for what was asked.
    ReadPath path(9600);
    path.line.overReported = 1000;
    path.line.Deliver({{kStartNs + kMs, "abc"}});
    std::uint8_t byte = 0;
    std::uint32_t got = 0;
    EXPECT_TRUE(path.Read(&byte, 1, &got));
    EXPECT_EQ(vorev::Buffered(path.ahead), 2u);
    EXPECT_FALSE(path.line.wroteOutside);
}

TEST(ReadThroughAhead, AFailingDeviceDeliversWhatCameFirstThenFails) {
    ReadPath path(9600);
    path.line.Deliver({{kStartNs + kMs, "bye"}});
    EXPECT_EQ(path.ReadEachByte(1), "b");
    path.line.failAfterReads = path.line.reads;
    path.line.Deliver({{kStartNs + 2 * kMs, "zz"}});
    EXPECT_EQ(path.ReadWhole(4), "ye");
    std::uint8_t byte = 0;
    std::uint32_t got = 0;
    EXPECT_FALSE(path.Read(&byte, 1, &got));
    EXPECT_EQ(got, 0u);
}

// The rule on its own: when a read sleeps while the line delivers.
TEST(GatherFor, Table) {
    constexpr std::uint64_t kByte = 1000000;  // 1 ms a byte
    constexpr std::uint64_t kNow = 5000 * kMs;
    struct Case {
        const char* name;
        std::uint64_t lastInputNs;
        std::uint32_t lastBurst;
        std::uint32_t sinceWrite;
        std::uint32_t rememberedLength;
        std::uint64_t byteNs;
        std::uint32_t waiting;
        std::uint32_t count;
        std::uint32_t total;
        std::uint64_t deadlineNs;
        std::uint64_t wake;  // 0: no sleep
        bool lastGatherShort = false;
        std::uint32_t otherLength = 0;  // a second remembered length
    };
    const Case cases[] = {
        {"no input yet", 0, 1, 0, 0, kByte, 0, 10, 0, kNow + kS(1), 0},
        {"line quiet for 5 byte times", kNow - 5 * kByte, 1, 3, 0, kByte, 0, 10, 0, kNow + kS(1), 0},
        {"no byte time (null device)", kNow, 1, 3, 0, 0, 0, 10, 0, kNow + kS(1), 0},
        {"count read: the missing bytes' line time", kNow, 16, 3, 0, kByte, 2, 10, 4, kNow + kS(1), kNow + 4 * kByte},
        {"count read: capped at 64 byte times", kNow, 1, 3, 0, kByte, 0, 430, 4, kNow + kS(1), kNow + 64 * kByte},
        {"count read: never past the deadline", kNow, 1, 3, 0, kByte, 0, 430, 4, kNow + 7 * kByte, kNow + 7 * kByte},
        {"count read: the bytes are there", kNow, 1, 3, 0, kByte, 6, 10, 4, kNow + kS(1), 0},
        {"one byte, byte by byte: a few byte times", kNow, 1, 30, 0, kByte, 0, 1, 0, kNow + kS(1),
         kNow + vorev::kGatherOneByteReadBytes * kByte},
        {"one byte: up to a remembered length", kNow, 1, 30, 70, kByte, 5, 1, 0, kNow + kS(1), kNow + 35 * kByte},
        {"one byte: past every remembered length", kNow, 1, 80, 70, kByte, 0, 1, 0, kNow + kS(1),
         kNow + vorev::kGatherOneByteReadBytes * kByte},
        // Lengths 70 and 66: the replies vary by a few bytes.
        {"varying: up to 12 bytes before a remembered length", kNow, 1, 30, 70, kByte, 5, 1, 0, kNow + kS(1),
         kNow + 19 * kByte, false, 66},
        {"varying: 12 bytes before a remembered length, 2 at a time", kNow, 1, 54, 70, kByte, 0, 1, 0, kNow + kS(1),
         kNow + 2 * kByte, false, 66},
        {"varying: a byte before a remembered length", kNow, 1, 69, 70, kByte, 0, 1, 0, kNow + kS(1), kNow + 1 * kByte,
         false, 66},
        {"varying: just past every remembered length, 2 at a time", kNow, 1, 81, 70, kByte, 0, 1, 0, kNow + kS(1),
         kNow + 2 * kByte, false, 66},
        {"varying: far past every remembered length", kNow, 1, 82, 70, kByte, 0, 1, 0, kNow + kS(1),
         kNow + vorev::kGatherOneByteReadBytes * kByte, false, 66},
        {"lengths far apart do not vary", kNow, 1, 30, 70, kByte, 5, 1, 0, kNow + kS(1), kNow + 35 * kByte, false, 200},
        {"one byte, bursts: wait at once", kNow, 16, 30, 70, kByte, 0, 1, 0, kNow + kS(1), 0},
        {"32 ms cap on a fast line", kNow, 1, 3, 0, 100000, 0, 2000, 0, kNow + kS(1), kNow + 320 * 100000},
        {"the last gather fell short: wait for arrival", kNow, 1, 3, 0, kByte, 0, 430, 4, kNow + kS(1), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadAhead ahead{};
        ahead.lastInputNs = c.lastInputNs;
        ahead.lastBurst = c.lastBurst;
        ahead.sinceWrite = c.sinceWrite;
        ahead.replyLengths[0] = c.rememberedLength;
        ahead.replyLengths[1] = c.otherLength;
        ahead.lastGatherShort = c.lastGatherShort;
        EXPECT_EQ(vorev::GatherFor(ahead, c.byteNs, kNow, c.waiting, c.count, c.total, c.deadlineNs).wakeNs, c.wake);
    }
}

}  // namespace
