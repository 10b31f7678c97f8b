// SingleWrite, and the refused SingleRead and BlockWrite, over the scripted line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "chiller/setpoint_text.h"
#include "support/host_log.h"
#include "support/scripted_line.h"
#include "vorev/lum.h"

namespace {

using vorev_test::CapturedTexts;
using vorev_test::ScriptedLine;
using Lines = std::vector<std::string>;

// The open sequence that translator 1 sends, in order, whenever it must open the link. Expected
// write lists start with it so that line.Writes() can be compared whole.
const Lines kOpenLink = {"open link 00,01\r", "k4w\r"};

// Builds a reply of exactly `length` characters: `first`, then 'r' filler. For example, Reply(36)
// is "P" followed by 35 'r', and Reply(36, 'X') is the same with 'X' first. `length` must be at
// least 1.
std::string Reply(std::size_t length, char first = 'P') { return std::string(1, first) + std::string(length - 1, 'r'); }

void ExpectOpenLink(ScriptedLine& line) {
    line.Expect("open link 00,01\r", std::string(74, 'o'));
    line.Expect("k4w\r", std::string(40, 'k'));
}

// Each test starts from a zeroed context on the scripted handle with loggedOn set to 1, so writes
// skip logon unless a test clears it. The log is also emptied, so CapturedTexts() holds only this
// test's lines.
struct PointWrite : ::testing::Test {
    PointWrite() {
        std::memset(&context, 0, sizeof context);
        context.port = ScriptedLine::kHandle;
        context.timeout = 100;
        context.loggedOn = 1;
        vorev_test::ClearLog();
    }

    // Sends one LUM_SINGLE_WRITE through LumMain and returns its result. The value is kept in the
    // writtenValue member because block.values holds its address and the driver reads it during
    // the call. By default the write targets control point kind with tag "C109".
    std::int32_t Write(std::int32_t pointNumber, float value, std::int32_t pointKind = LUM_CONTROL_POINT,
                       const char* tag = "C109") {
        writtenValue = value;
        SingleWriteParams block{};
        block.tagName = tag;
        block.pointKind = pointKind;
        block.pointNumber = pointNumber;
        block.values = &writtenValue;
        DriverRequest request{&context, LUM_SINGLE_WRITE, 1, 0, &block};
        return LumMain(&request);
    }

    StationContext context;
    float writtenValue = 0;
};

// The text is exactly kSetpointTextLength characters with no terminator, so it is compared over
// sizeof text. Longer results are cut, not rounded: 999.99 gives "999.9", 12.345 gives "12.34" and
// 99999.5 gives "99999". A value too small to show, such as 1e-7, comes out as "0.000".
TEST(FormatSetpoint, ShortestTextCutToFiveCharacters) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {45.5f, "45.50"},    {7.0f, "7.000"},     {45.1f, "45.10"},  {99.9f, "99.90"}, {999.99f, "999.9"},
        {-5.5f, "-5.50"},    {44.0f, "44.00"},    {120.5f, "120.5"}, {0.05f, "0.050"}, {12.345f, "12.34"},
        {99999.5f, "99999"}, {-9999.5f, "-9999"}, {1e-7f, "0.000"},  {0.0f, "0.000"},  {12345.0f, "12345"},
    };
    for (const Case& c : cases) {
        char text[vorev::kSetpointTextLength];
        ASSERT_TRUE(vorev::FormatSetpoint(c.value, text)) << c.value;
        EXPECT_EQ(std::string(text, sizeof text), c.text) << c.value;
    }
}

// Anything over five digits, any infinity and NaN are refused. The 'u' fill shows that a refusal
// leaves the buffer unwritten.
TEST(FormatSetpoint, RefusesWhatFiveCharactersCannotCarry) {
    for (float value : {100000.0f, 123456.0f, -10000.0f, -12345.6f, 3.4e38f, std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        char text[vorev::kSetpointTextLength] = {'u', 'u', 'u', 'u', 'u'};
        EXPECT_FALSE(vorev::FormatSetpoint(value, text)) << value;
        EXPECT_EQ(std::string(text, sizeof text), "uuuuu");
    }
}

// Points that are not setpoints send only "0" or "1": 2.5 and -1.0 both give "1", while 0.0 and
// -0.0 give "0". Translator 1 sends every point below 65 as "s01p01", so points 1, 12 and 64 share
// one telegram, while 65 and 66 become "s02p01" and "s02p02". A "1" telegram expects a
// 33-character reply; all others expect 36.
TEST_F(PointWrite, TelegramsOfBothTranslatorKinds) {
    struct Case {
        std::int32_t translator;
        std::int32_t point;
        float value;
        std::string telegram;
        std::size_t replyLength;
    };
    const Case cases[] = {
        {0, 9, 45.5f, "f01s01p09e45.50e\r", 36},    {0, 10, 7.0f, "f01s01p10e7.000e\r", 36},
        {0, 9, 45.1f, "f01s01p09e45.10e\r", 36},    {0, 10, 99.9f, "f01s01p10e99.90e\r", 36},
        {0, 10, 999.99f, "f01s01p10e999.9e\r", 36}, {0, 9, -5.5f, "f01s01p09e-5.50e\r", 36},
        {1, 65, 44.0f, "f01s02p01e44.00e\r", 36},   {1, 66, 120.5f, "f01s02p02e120.5e\r", 36},
        {1, 65, 0.05f, "f01s02p01e0.050e\r", 36},   {0, 3, 1.0f, "f01s01p03e1e\r", 33},
        {0, 3, 0.0f, "f01s01p03e0e\r", 36},         {0, 0, 2.5f, "f01s01p00e1e\r", 33},
        {0, 8, -1.0f, "f01s01p08e1e\r", 33},        {1, 1, 1.0f, "f01s01p01e1e\r", 33},
        {1, 12, 1.0f, "f01s01p01e1e\r", 33},        {1, 12, 0.0f, "f01s01p01e0e\r", 36},
        {1, 64, -0.0f, "f01s01p01e0e\r", 36},
    };
    for (const Case& c : cases) {
        ScriptedLine line;
        context.translator = c.translator;
        // The link is marked closed before each case, so every translator 1 write must open it
        // first.
        context.chillerOpen = 0;
        // Only translator 1 setpoints (points 65 and 66) script the close-link step after the
        // telegram.
        const bool xlSetpoint = c.translator == 1 && c.point >= 65;
        if (c.translator == 1) ExpectOpenLink(line);
        line.Expect(c.telegram, Reply(c.replyLength));
        if (xlSetpoint) line.Expect("close link\r", std::string(59, 'c'));
        EXPECT_EQ(Write(c.point, c.value), LUM_DONE) << c.telegram;
        Lines expected = c.translator == 1 ? kOpenLink : Lines{};
        expected.push_back(c.telegram);
        if (xlSetpoint) expected.push_back("close link\r");
        EXPECT_EQ(line.Writes(), expected) << c.telegram;
        // The first read request is the open-link reply on translator 1; on translator 0 it is the
        // telegram's own reply length.
        EXPECT_EQ(line.ReadRequests().front(), c.translator == 1 ? 74 : c.replyLength) << c.telegram;
        // A setpoint write on the XL closes the link; a block read then opens it again.
        EXPECT_EQ(context.chillerOpen, c.translator == 1 && !xlSetpoint ? 1 : 0) << c.telegram;
    }
}

// With the link already marked open, translator 1 first closes it and then reopens it before
// writing. Point 5 is sent as "s01p01" with "1".
TEST_F(PointWrite, SecondXlWriteReopensTheLink) {
    ScriptedLine line;
    context.translator = 1;
    context.chillerOpen = 1;
    line.Expect("close link\r", std::string(59, 'c'));
    ExpectOpenLink(line);
    line.Expect("f01s01p01e1e\r", Reply(33));
    EXPECT_EQ(Write(5, 1.0f), LUM_DONE);
    EXPECT_EQ(line.Writes(), (Lines{"close link\r", "open link 00,01\r", "k4w\r", "f01s01p01e1e\r"}));
}

// In each case the link fails before any telegram is sent: either close gets a short reply, or
// open does. The write is refused, a message names the failed step, and chillerOpen keeps its
// value from before the call.
TEST_F(PointWrite, LinkFailuresAreLoggedAndNothingIsWritten) {
    struct Case {
        std::int32_t chillerOpen;
        std::string closeReply;
        std::string openReply;
        std::string message;
    };
    const Case cases[] = {
        {1, "short", "", "VorEV : BlockWrite() CloseChiller() failed. Tag 'C109'"},
        {1, std::string(59, 'c'), "short", "VorEV : BlockWrite() OpenChiller() failed. Tag 'C109'"},
        {0, "", "short", "VorEV : BlockWrite() OpenChiller() failed. Tag 'C109'"},
    };
    for (const Case& c : cases) {
        ScriptedLine line;
        vorev_test::ClearLog();
        context.translator = 1;
        context.chillerOpen = c.chillerOpen;
        if (c.chillerOpen != 0) line.Expect("close link\r", c.closeReply);
        line.Expect("open link 00,01\r", c.openReply);
        EXPECT_EQ(Write(65, 44.0f), LUM_REFUSED) << c.message;
        EXPECT_EQ(CapturedTexts().back(), c.message);
        EXPECT_EQ(context.chillerOpen, c.chillerOpen);
        // No point telegram, which would start with "f01", may appear among the bytes sent.
        for (const std::string& sent : line.Writes()) EXPECT_EQ(sent.find("f01"), std::string::npos);
    }
}

// A reply counts only when it starts with 'P' and has the full 36 characters this telegram
// expects. A 35-character reply, a reply starting with 'X' or an empty reply is retried, up to
// three sends in total. In the third case, only the last reply is accepted.
TEST_F(PointWrite, ThreeAttemptsUntilAReplyBeginsWithPAndIsComplete) {
    struct Case {
        std::vector<std::string> replies;
        std::int32_t result;
    };
    const Case cases[] = {
        {{Reply(36, 'X'), Reply(36, 'X'), Reply(36, 'X')}, LUM_REFUSED},
        {{Reply(35), Reply(35), Reply(35)}, LUM_REFUSED},
        {{Reply(36, 'X'), Reply(35), Reply(36)}, LUM_DONE},
        {{"", "", ""}, LUM_REFUSED},
    };
    for (const Case& c : cases) {
        ScriptedLine line;
        for (const std::string& reply : c.replies) line.Expect("f01s01p10e7.000e\r", reply);
        // The receive buffer is cleared so that a good reply left over from the previous case
        // cannot satisfy the check.
        std::memset(context.rx, 0, sizeof context.rx);
        EXPECT_EQ(Write(10, 7.0f), c.result);
        EXPECT_EQ(line.Writes().size(), 3u);  // the third attempt decides in every case
    }
}

// Every case is refused without sending anything. These include a monitor point kind, NaN or
// infinity, setpoints outside five characters, and point numbers beyond each kind's range (11 on
// translator 0, 67 on translator 1, -1, and any point on translator 5). Because loggedOn is 0 and
// stays 0, each check must come before logon, which would have sent "access\r".
TEST_F(PointWrite, RefusalsBeforeAnythingIsSent) {
    struct Case {
        std::int32_t translator;
        std::int32_t point;
        float value;
        std::int32_t pointKind;
        std::string message;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0, 9, 1.0f, LUM_MONITOR_POINT, "VOREV: SingleWrite() not supported for tag 'C109'"},
        {0, 9, nan, LUM_CONTROL_POINT, "VorEV : SingleWrite() value cannot be sent. Tag 'C109'"},
        {0, 3, inf, LUM_CONTROL_POINT, "VorEV : SingleWrite() value cannot be sent. Tag 'C109'"},
        {1, 65, 100000.0f, LUM_CONTROL_POINT, "VorEV : SingleWrite() value cannot be sent. Tag 'C109'"},
        {1, 66, -10000.0f, LUM_CONTROL_POINT, "VorEV : SingleWrite() value cannot be sent. Tag 'C109'"},
        {0, 11, 1.0f, LUM_CONTROL_POINT, "VorEV : SingleWrite() no such control point 11. Tag 'C109'"},
        {1, 67, 1.0f, LUM_CONTROL_POINT, "VorEV : SingleWrite() no such control point 67. Tag 'C109'"},
        {0, -1, 1.0f, LUM_CONTROL_POINT, "VorEV : SingleWrite() no such control point -1. Tag 'C109'"},
        {5, 1, 1.0f, LUM_CONTROL_POINT, "VorEV : SingleWrite() no such control point 1. Tag 'C109'"},
    };
    for (const Case& c : cases) {
        ScriptedLine line;
        vorev_test::ClearLog();
        context.translator = c.translator;
        context.loggedOn = 0;
        EXPECT_EQ(Write(c.point, c.value, c.pointKind), LUM_REFUSED) << c.message;
        EXPECT_TRUE(line.Writes().empty()) << c.message;
        EXPECT_EQ(CapturedTexts(), Lines{c.message});
        EXPECT_EQ(context.loggedOn, 0);
    }
}

// Its write telegrams always address unit 1, so a write to any other unit
// would change unit 1 and report success for the other.
TEST_F(PointWrite, YorkTalkWritesOnlyUnitOne) {
    struct Case {
        const char* tag;
        std::int32_t point;
        float value;
        const char* message;  // nullptr: written
    };
    // The unit is the digit at the tag's second position: "C201" is unit 2 and "c010" is unit 0.
    // Only unit 1 is written; a null message marks that row.
    const Case cases[] = {
        {"C201", 1, 0.0f, "VorEV : SingleWrite() unit 2 not writable on YORK TALK comms TRANSLATOR. Tag 'C201'"},
        {"C909", 9, 45.5f, "VorEV : SingleWrite() unit 9 not writable on YORK TALK comms TRANSLATOR. Tag 'C909'"},
        {"c010", 10, 45.5f, "VorEV : SingleWrite() unit 0 not writable on YORK TALK comms TRANSLATOR. Tag 'c010'"},
        {"C101", 1, 0.0f, nullptr},
    };
    for (const Case& c : cases) {
        ScriptedLine line;
        vorev_test::ClearLog();
        context.translator = 0;
        if (c.message == nullptr) line.Expect("f01s01p01e0e\r", Reply(36));
        EXPECT_EQ(Write(c.point, c.value, LUM_CONTROL_POINT, c.tag), c.message == nullptr ? LUM_DONE : LUM_REFUSED)
            << c.tag;
        if (c.message == nullptr) continue;
        EXPECT_TRUE(line.Writes().empty()) << c.tag;
        EXPECT_EQ(CapturedTexts(), Lines{c.message});
    }
    // The limit is the YORK TALK comms TRANSLATOR's; a TRANSLATOR XL write goes as before.
    ScriptedLine line;
    // Translator 1 accepts "C202" and sends point 2 as "s01p01".
    context.translator = 1;
    context.chillerOpen = 0;
    ExpectOpenLink(line);
    line.Expect("f01s01p01e1e\r", Reply(33));
    EXPECT_EQ(Write(2, 1.0f, LUM_CONTROL_POINT, "C202"), LUM_DONE);
}

// With loggedOn 0, the first write sends "access\r" and, on the reply "no", is refused with
// nothing else sent. loggedOn stays 0, so the next write logs on again. A 20-character reply is
// accepted, the telegram follows and loggedOn becomes 1.
TEST_F(PointWrite, FailedLogonIsTriedAgainByTheNextWrite) {
    ScriptedLine line;
    context.loggedOn = 0;
    line.Expect("access\r", "no");
    EXPECT_EQ(Write(3, 1.0f), LUM_REFUSED);
    EXPECT_EQ(CapturedTexts().back(), "VorEV : SIngleWrite() YorkInit() failed. Tag 'C109'");
    EXPECT_EQ(line.Writes(), Lines{"access\r"});
    line.Expect("access\r", std::string(20, 'a'));
    line.Expect("f01s01p03e1e\r", Reply(33));
    EXPECT_EQ(Write(3, 1.0f), LUM_DONE);
    EXPECT_EQ(context.loggedOn, 1);
}

// Both commands are refused and logged using only the tag name, which is the one field set in the
// block. Nothing is sent on the line.
TEST_F(PointWrite, SingleReadAndBlockWriteAreRefused) {
    ScriptedLine line;
    SingleWriteParams block{};
    block.tagName = "M101";
    for (const auto& [command, message] :
         {std::pair<std::int32_t, std::string>{LUM_SINGLE_READ, "VOREV: SIngleRead failed. Not supported. Tag 'M101'"},
          std::pair<std::int32_t, std::string>{LUM_BLOCK_WRITE, "VOREV: BlockWrite() not supported. Tag 'M101'"}}) {
        vorev_test::ClearLog();
        DriverRequest request{&context, command, 1, 0, &block};
        EXPECT_EQ(LumMain(&request), LUM_REFUSED);
        EXPECT_EQ(CapturedTexts(), Lines{message});
    }
    EXPECT_TRUE(line.Writes().empty());
}

}  // namespace
