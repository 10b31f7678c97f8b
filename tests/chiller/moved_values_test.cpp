// How a block read can succeed with values in other slots, byte by byte on
// the scripted line: the translator's monitor text laid out as it sends it,
// each point's value telling which point it is (Pn shows n.5), so that a
// value found in another slot than its point's shows the move.
//
// Where the driver's own sequencing let a late reply be taken for a fresh one
// (a late list reply, the rest of a page after a long gap), the read now
// delivers every value in its own slot. Noise before a list reply and a
// carriage return formed by noise look like the translator's own bytes: the
// driver cannot tell, and these cases show which slots move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/host_log.h"
#include "support/scripted_line.h"
#include "vorev/lum.h"

namespace {

using vorev_test::ScriptedLine;
using Lines = std::vector<std::string>;

constexpr float kUntouched = -777.0f;
constexpr int kPoints = 76;
constexpr std::uint32_t kTimeoutMs = 1000;  // the scripted line's read time-out
constexpr std::uint32_t kByteMs = 1;        // about 9600 baud

std::string Fit(const std::string& text) {
    std::string line = text;
    line.resize(32, ' ');
    return line + "\n\r";
}

std::string PointLine(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "P%02d POINT %02d         %6.1f F", n, n, n + 0.5);
    return Fit(text);
}

constexpr char kPrompt[] = "       PRESS <enter>";

// Screen 0 (the 430-byte list reply: P01-P11), pages 1-4 (13 points each)
// and page 5 (P64-P76, the closing line, the command prompt).
std::vector<std::string> Screens() {
    const int first[] = {1, 12, 25, 38, 51, 64, kPoints + 1};
    std::vector<std::string> screens;
    for (int screen = 0; screen <= 5; ++screen) {
        std::string text = "\n\r";
        if (screen == 0) text += Fit("MONITOR UNIT 01         12:00:00");
        for (int n = first[screen]; n < first[screen + 1]; ++n) text += PointLine(n);
        text += screen < 5 ? std::string(kPrompt) : Fit("END OF MONITOR DATA UNIT 01") + "*";
        screens.push_back(text);
    }
    return screens;
}

// The slot a point's line fills: the prompt of each screen takes one.
int OwnSlot(int n) { return n + (n >= 12) + (n >= 25) + (n >= 38) + (n >= 51) + (n >= 64); }

// Where each point's value stands relative to its own slot: "P12-P76 -1"
// for a run of points one slot early, "P11 lost" for a point whose value is
// nowhere. Empty when every point is in its own slot.
std::string Moves(const float* values) {
    std::string moves;
    int runStart = 0;
    int runShift = 0;
    auto close = [&](int last) {
        if (runStart == 0 || runShift == 0) return;
        char name[16];
        std::snprintf(name, sizeof name, last != runStart ? "P%02d-P%02d" : "P%02d", runStart, last);
        moves += (moves.empty() ? "" : ", ") + std::string(name);
        moves += runShift == 1000 ? " lost" : (runShift > 0 ? " +" : " ") + std::to_string(runShift);
    };
    for (int n = 1; n <= kPoints; ++n) {
        const float own = static_cast<float>(n) + 0.5f;
        const float* found = std::find(values, values + LUM_VALUES_PER_BLOCK, own);
        const int shift = found == values + LUM_VALUES_PER_BLOCK ? 1000 : static_cast<int>(found - values) - OwnSlot(n);
        if (shift != runShift) {
            close(n - 1);
            runStart = n;
            runShift = shift;
        }
    }
    close(kPoints);
    return moves;
}

struct MovedValues : ::testing::Test {
    MovedValues() {
        std::memset(&context, 0, sizeof context);
        context.port = ScriptedLine::kHandle;
        context.timeout = kTimeoutMs / 10;
        context.loggedOn = 1;
        std::fill(std::begin(values), std::end(values), kUntouched);
        vorev_test::ClearLog();
    }

    std::int32_t Read() {
        BlockReadParams block{};
        block.tagName = "M101";
        block.unit = 1;
        block.pointKind = LUM_MONITOR_POINT;
        block.blockSize = 83;
        block.values = values;
        DriverRequest request{&context, LUM_BLOCK_READ, 1, 0, &block};
        return LumMain(&request);
    }

    // A translator that answers in order: each telegram's reply comes after
    // everything still on its way, one byte every `byteMs`.
    static void AnswerInOrder(ScriptedLine& line, const std::vector<std::string>& replies,
                              std::uint32_t byteMs = kByteMs) {
        line.AnswerEachWrite(replies, byteMs);
    }

    StationContext context;
    float values[LUM_VALUES_PER_BLOCK];
};

TEST_F(MovedValues, ScreensLayOutEveryPointInItsOwnSlot) {
    const std::vector<std::string> screens = Screens();
    ASSERT_EQ(screens[0].size(), 430u);
    ScriptedLine line;
    AnswerInOrder(line, screens);
    ASSERT_EQ(Read(), LUM_DONE);
    EXPECT_EQ(Moves(values), "");
    EXPECT_EQ(line.Writes(), (Lines{"list f02,s01\r", "\r", "\r", "\r", "\r", "\r"}));
}

// The translator answers the first list telegram after the read gave up. The
// retry's list telegram is answered behind that late reply.
TEST_F(MovedValues, LateListReplyIsWaitedOutBeforeTheRetryGoesOn) {
    struct Case {
        const char* what;
        std::uint32_t lateMs;
    };
    // 1500 ms: the late reply comes while the driver waits for the line to
    // fall quiet, and is swallowed. Without that wait it was read as the
    // retry's reply and the retry's own answer as page 1: P12-P63 stood 13
    // slots late (the first screen's lines once more), P64-P76 were not
    // read. 3500 ms: it comes after that wait, is taken as the retry's reply
    // (the same text), and the retry's own answer behind it is swallowed
    // before page 1 is asked for. Without the waits the three attempts had
    // failed (2) and their answers came in front of the next request's.
    for (const Case c : {Case{"swallowed before the retry", 1500}, Case{"taken for the retry's", 3500}}) {
        SCOPED_TRACE(c.what);
        std::fill(std::begin(values), std::end(values), kUntouched);
        const std::vector<std::string> screens = Screens();
        ScriptedLine line;
        line.Expect("list f02,s01\r", screens[0], c.lateMs, kByteMs);
        AnswerInOrder(line, screens);
        ASSERT_EQ(Read(), LUM_DONE);
        EXPECT_EQ(Moves(values), "");
        EXPECT_EQ(line.Writes(), (Lines{"list f02,s01\r", "list f02,s01\r", "\r", "\r", "\r", "\r", "\r"}));
        EXPECT_TRUE(line.Unexpected().empty());
        // The wait ends once the line has been quiet for twice the read time-out.
        EXPECT_NE(std::find(line.TimeoutsSetMs().begin(), line.TimeoutsSetMs().end(), 2 * kTimeoutMs),
                  line.TimeoutsSetMs().end());
        EXPECT_EQ(line.ReadTimeoutMs(), kTimeoutMs);
    }
}

// A switch write's reply comes 3.5 s late, after the driver's wait: the
// retry takes it, and the retry's own reply, right behind it, is waited out.
// Without the waits the three attempts failed before it came, and the late
// replies stood in front of the next read's list reply (bytes with line
// ends of their own: see the stray write reply below).
TEST_F(MovedValues, LateWriteReplyDoesNotReachTheNextRead) {
    const std::string accepted = "P01 ACCEPTED - RELAY ENERGIZED\n\r*";
    ScriptedLine line;
    line.Expect("f01s01p01e1e\r", accepted, 3500, kByteMs);
    std::vector<std::string> replies = {accepted};
    for (const std::string& screen : Screens()) replies.push_back(screen);
    AnswerInOrder(line, replies);

    float on = 1.0f;
    SingleWriteParams write{};
    write.tagName = "C101";
    write.pointKind = LUM_CONTROL_POINT;
    write.pointNumber = 1;
    write.values = &on;
    DriverRequest request{&context, LUM_SINGLE_WRITE, 1, 0, &write};
    ASSERT_EQ(LumMain(&request), LUM_DONE);
    ASSERT_EQ(Read(), LUM_DONE);
    EXPECT_EQ(Moves(values), "");
    EXPECT_EQ(line.Writes(),
              (Lines{"f01s01p01e1e\r", "f01s01p01e1e\r", "list f02,s01\r", "\r", "\r", "\r", "\r", "\r"}));
}

// Page 3 stops for longer than the read time-out in its middle: the attempt
// fails, and the rest of the page comes while the translator is asked for
// the list again. Without the wait that rest (P45-P50 and the prompt) came in
// front of the retry's list reply, which still held "MONITOR UNIT" and lost
// its last lines: P01-P44 stood 7 slots late, P45-P50 where the retry's
// screen began, P64-P76 were not read.
TEST_F(MovedValues, PageSplitByAGapLongerThanTheReadTimeOut) {
    const std::vector<std::string> screens = Screens();
    const std::string& page3 = screens[3];
    const std::size_t half = page3.size() / 2;
    ScriptedLine line;
    line.Expect("list f02,s01\r", screens[0]);
    line.Expect("\r", screens[1]);
    line.Expect("\r", screens[2]);
    line.Expect("\r", page3.substr(0, half));
    // The rest of page 3 after a pause of 1.5 s; then the translator answers
    // the retry's telegrams in order.
    line.Arrive(page3.substr(half), 1500, kByteMs);
    AnswerInOrder(line, screens);
    ASSERT_EQ(Read(), LUM_DONE);
    EXPECT_EQ(Moves(values), "");
    EXPECT_EQ(line.Writes(),
              (Lines{"list f02,s01\r", "\r", "\r", "\r", "list f02,s01\r", "\r", "\r", "\r", "\r", "\r"}));
}

// Bytes that come before the list reply are taken as its first bytes: the
// reply's last bytes fall out of the 430 read, and are discarded before page
// 1. Up to 20 bytes cost only the prompt, whose line page 1's first carriage
// return ends anyway; more cut into P11's line and its line end, so that
// P11 loses its value and every later point stands one slot early. Noise of
// a line that does not fall quiet and a burst of stray bytes look alike, and
// both look like the start of a reply: the driver cannot tell.
TEST_F(MovedValues, BytesBeforeTheListReplyMoveLaterPointsAndTheDriverCannotTell) {
    struct Case {
        const char* what;
        std::string before;
        const char* moves;
    };
    const Case cases[] = {
        {"20 bytes of noise", std::string(20, '~'), ""},
        {"30 bytes of noise", std::string(30, '~'), "P11 lost, P12-P76 -1"},
        // A stray reply brings line ends of its own: P01-P10 one slot late.
        {"a stray write reply", "P09 ACCEPTED - SETPOINT  44.0 F\n\r*", "P01-P10 +1, P11 lost"},
        {"200 bytes of noise", std::string(200, '~'), "P06-P11 lost, P12-P76 -6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(std::begin(values), std::end(values), kUntouched);
        std::vector<std::string> screens = Screens();
        screens[0] = c.before + screens[0];
        ScriptedLine line;
        AnswerInOrder(line, screens, 0);
        ASSERT_EQ(Read(), LUM_DONE);
        EXPECT_EQ(Moves(values), c.moves);
    }
}

// Noise that turns one byte of a line into a carriage return splits that
// line in two: its point loses its value (neither half is a P-line with a
// number), every later point stands one slot late, and the last point falls
// out of the 83 slots. The text is as long as the translator's own: the
// driver cannot tell.
TEST_F(MovedValues, NoiseThatFormsACarriageReturnMovesLaterPointsAndTheDriverCannotTell) {
    struct Case {
        const char* what;
        int screen;
        std::size_t at;
        const char* moves;
    };
    const Case cases[] = {
        {"in P05's label, list reply", 0, 2 + 34 + 4 * 34 + 8, "P05 lost, P06-P76 +1"},
        {"in P30's label, page 2", 2, 2 + 5 * 34 + 8, "P30 lost, P31-P76 +1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(std::begin(values), std::end(values), kUntouched);
        std::vector<std::string> screens = Screens();
        screens[static_cast<std::size_t>(c.screen)][c.at] = '\r';
        ScriptedLine line;
        AnswerInOrder(line, screens, 0);
        ASSERT_EQ(Read(), LUM_DONE);
        EXPECT_EQ(Moves(values), c.moves);
    }
}

}  // namespace
