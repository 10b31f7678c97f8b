// BlockRead through LumMain over the scripted line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/host_log.h"
#include "support/scripted_line.h"
#include "vorev/lum.h"

namespace {

using vorev_test::CapturedLog;
using vorev_test::CapturedTexts;
using vorev_test::ScriptedLine;
using Lines = std::vector<std::string>;

// Sentinel put into every slot before each read, so a test can tell written slots from untouched
// ones.
constexpr float kUntouched = -777.0f;

// The list reply: exactly 430 bytes, its last line padding.
std::string ListReply(const std::string& unit = "01") {
    // The fixed lines come to 9 + 16 + 19 + 14 = 58 bytes; 371 dashes and a final carriage return
    // bring the total to 430. The body must stay under 430 bytes for the padding count to hold.
    std::string body = "list f02\rMONITOR UNIT " + unit + "\rP01 LEAVING 44.5 F\rP02 PUMP ON  \r";
    body += std::string(430 - body.size() - 1, '-') + "\r";
    return body;
}

// Page 1 is "\rP03 DIFF -1.25 PSI\rPress <enter>". The P number runs two ahead of the page, so the
// pages continue after P01 and P02 of the list.
std::string Page(int number, const std::string& mark = "Press <enter>") {
    return "\rP0" + std::to_string(number + 2) + " DIFF -" + std::to_string(number) + ".25 PSI\r" + mark;
}

// The fixture is a logged-on station with translator kind 0 (from the zeroing) and a read time-out
// of 100. By default, no logon or link telegram comes before the list telegram.
struct BlockRead : ::testing::Test {
    BlockRead() {
        std::memset(&context, 0, sizeof context);
        context.port = ScriptedLine::kHandle;
        context.timeout = 100;
        context.loggedOn = 1;
        std::fill(std::begin(values), std::end(values), kUntouched);
        vorev_test::ClearLog();
    }

    // Unit 1 reaches the line as "s01"; the point kind decides whether the read is tried at all.
    std::int32_t Read(std::int32_t unit = 1, std::int32_t pointKind = LUM_MONITOR_POINT, const char* tag = "M101") {
        BlockReadParams block{};
        block.tagName = tag;
        block.unit = unit;
        block.pointKind = pointKind;
        block.pointNumber = 1;
        block.blockSize = 83;
        block.values = values;
        DriverRequest request{&context, LUM_BLOCK_READ, 1, 0, &block};
        return LumMain(&request);
    }

    void ExpectPages(ScriptedLine& line, int count = 5) {
        // Each page is asked for with a lone carriage return. Only the fifth page ends with "\r*",
        // the last-telegram mark.
        for (int n = 1; n <= count; ++n) line.Expect("\r", Page(n, n == 5 ? "\r*" : "Press <enter>"));
    }

    bool ValuesUntouched() const {
        return std::all_of(std::begin(values), std::end(values), [](float v) { return v == kUntouched; });
    }

    StationContext context;
    float values[LUM_VALUES_PER_BLOCK];
};

TEST_F(BlockRead, ReadsListAndFivePagesAndDecodesThem) {
    ScriptedLine line;
    context.loggedOn = 0;
    // With loggedOn 0 and translator kind 0, the "access" exchange comes first, and a 20-byte
    // reply is enough for it.
    line.Expect("access\r", std::string(20, 'a'));
    // Bytes beyond the 430 of the list reply must not reach the page reads.
    line.Expect("list f02,s01\r", ListReply() + "EXTRA BYTES");
    ExpectPages(line);
    ASSERT_EQ(Read(), LUM_DONE);
    EXPECT_EQ(context.loggedOn, 1);
    EXPECT_STREQ(context.command, "list f02,s01\r");
    EXPECT_EQ(line.Writes(), (Lines{"access\r", "list f02,s01\r", "\r", "\r", "\r", "\r", "\r"}));
    EXPECT_TRUE(line.Unexpected().empty());

    // Slots: MONITOR UNIT, P01, P02, padding, then per page the line its
    // leading carriage return ends and its P-line.
    EXPECT_EQ(values[0], kUntouched);
    // Slot 1 comes from P01's 44.5. Slot 2 comes from "PUMP ON", which has no number and gives 0.
    // Each page takes two slots from slot 4 on, so its P-line lands in slot 5, 7 or 13 for pages
    // 1, 2 and 5.
    EXPECT_FLOAT_EQ(values[1], 44.5f);
    EXPECT_EQ(values[2], 0.0f);
    EXPECT_EQ(values[3], kUntouched);
    EXPECT_EQ(values[4], kUntouched);
    EXPECT_FLOAT_EQ(values[5], -1.25f);
    EXPECT_FLOAT_EQ(values[7], -2.25f);
    EXPECT_FLOAT_EQ(values[13], -5.25f);
    EXPECT_EQ(values[14], kUntouched);

    const Lines log = CapturedTexts();
    EXPECT_NE(std::find(log.begin(), log.end(), "VOREV: BlockRead() reading page 1 <enter> found"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "VOREV: BlockRead() reading page 5 '<CR>*' (last telegram) found"),
              log.end());
    // The extra bytes of the list reply were discarded before page 1 was asked for.
    EXPECT_EQ(std::string(context.rx).find("EXTRA"), std::string::npos);
}

TEST_F(BlockRead, ControlPointIsRefusedBeforeAnything) {
    ScriptedLine line;
    context.loggedOn = 0;
    // A control point is refused before any telegram is sent, even with the station logged off.
    EXPECT_EQ(Read(1, LUM_CONTROL_POINT, "C101"), LUM_REFUSED);
    EXPECT_TRUE(line.Writes().empty());
    const auto log = CapturedLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, "VOREV: BlockRead() reading tag 'C101' Block Size: 83");
    EXPECT_EQ(log[1].text, "VOREV: BlockRead() error. Tag 'C101' cannot be read");
    EXPECT_EQ(log[1].level, 0);
}

TEST_F(BlockRead, UnitTakesItsLowFourBits) {
    struct Case {
        std::int32_t unit;
        const char* telegram;
    };
    // Only the low four bits of the unit are used, written as two digits. 53 is 0x35 and gives
    // s05, 17 is 0x11 and gives s01, and -1 has all bits set and gives s15.
    for (const Case c : {Case{5, "list f02,s05\r"}, Case{53, "list f02,s05\r"}, Case{17, "list f02,s01\r"},
                         Case{10, "list f02,s10\r"}, Case{-1, "list f02,s15\r"}}) {
        ScriptedLine line;
        line.Expect(c.telegram, ListReply());
        ExpectPages(line);
        EXPECT_EQ(Read(c.unit), LUM_DONE) << c.unit;
        EXPECT_EQ(line.Writes().front(), c.telegram);
    }
}

TEST_F(BlockRead, LogonAndLinkOnDemandPerTranslatorKind) {
    struct Case {
        std::int32_t translator;
        std::uint8_t loggedOn;
        std::int32_t chillerOpen;
        Lines before;  // telegrams before the list telegram
    };
    const std::string password = "7\r";
    // Translator 0 never touches the link. Translator 1 opens the link only when chillerOpen is 0,
    // and logs on first when loggedOn is 0.
    const Case cases[] = {
        {0, 1, 0, {}},
        {0, 1, 1, {}},
        {1, 1, 1, {}},
        {1, 1, 0, {"open link 00,01\r", "k4w\r"}},
        {1, 0, 0, {"logon\r", password, "open link 00,01\r", "k4w\r"}},
    };
    // Replies are keyed by telegram; each is long enough for its exchange to succeed.
    const std::pair<std::string, std::string> replies[] = {
        {"logon\r", "\r\nPLEASE ENTER PASSWORD"},
        {password, std::string(41, 'w')},
        {"open link 00,01\r", std::string(74, 'o')},
        {"k4w\r", std::string(40, 'k')},
    };
    for (const Case& c : cases) {
        ScriptedLine line;
        context.translator = c.translator;
        context.loggedOn = c.loggedOn;
        context.chillerOpen = c.chillerOpen;
        for (const std::string& telegram : c.before) {
            for (const auto& reply : replies) {
                if (reply.first == telegram) line.Expect(telegram, reply.second);
            }
        }
        line.Expect("list f02,s01\r", ListReply());
        ExpectPages(line);
        ASSERT_EQ(Read(), LUM_DONE) << c.translator << int{c.loggedOn} << c.chillerOpen;
        // Only the telegrams up to and including the list telegram are compared; the page
        // telegrams follow them.
        Lines sent(line.Writes().begin(), line.Writes().begin() + static_cast<long>(c.before.size()) + 1);
        Lines expected = c.before;
        expected.push_back("list f02,s01\r");
        EXPECT_EQ(sent, expected);
        EXPECT_EQ(context.loggedOn, 1);
        // A successful read leaves the link noted open for translator 1, while translator 0 keeps
        // whatever chillerOpen held.
        EXPECT_EQ(context.chillerOpen, c.translator == 1 ? 1 : c.chillerOpen);
    }
}

TEST_F(BlockRead, LogonOrLinkFailureGivesTwo) {
    {
        ScriptedLine line;
        context.loggedOn = 0;
        // A 5-byte reply to "access" fails the logon, so the read ends with device failure and no
        // list telegram is sent.
        line.Expect("access\r", "short");
        EXPECT_EQ(Read(), LUM_DEVICE_FAILED);
        EXPECT_EQ(CapturedTexts().back(), "VorEV : BlockRead() YorkInit() failed. Tag 'M101' rc 2");
        EXPECT_EQ(line.Writes(), Lines{"access\r"});
    }
    {
        ScriptedLine line;
        vorev_test::ClearLog();
        // The context is not reset between the blocks, so loggedOn is set again to skip the logon
        // and reach the link.
        context.translator = 1;
        context.loggedOn = 1;
        line.Expect("open link 00,01\r", "no");
        EXPECT_EQ(Read(), LUM_DEVICE_FAILED);
        EXPECT_EQ(CapturedTexts().back(), "VorEV : BlockRead() OpenChiller() failed. Tag 'M101' rc 2");
        EXPECT_EQ(context.chillerOpen, 0);
    }
    // Neither failure writes any slot.
    EXPECT_TRUE(ValuesUntouched());
}

TEST_F(BlockRead, ShortListReplyIsRetried) {
    ScriptedLine line;
    // This reply is one byte short of 430, so the first attempt fails with rc 2 and a second
    // attempt is logged as retry 2.
    line.Expect("list f02,s01\r", ListReply().substr(0, 429));
    line.Expect("list f02,s01\r", ListReply());
    ExpectPages(line);
    EXPECT_EQ(Read(), LUM_DONE);
    const Lines log = CapturedTexts();
    const auto failure =
        std::find(log.begin(), log.end(), "VorEV: BlockRead() 'List f02' Failed. Tag 'M101' Blocksize 83 rc 2");
    ASSERT_NE(failure, log.end());
    EXPECT_NE(std::find(failure, log.end(), "VOREV: BlockRead() retry 2"), log.end());
    EXPECT_FLOAT_EQ(values[1], 44.5f);
}

TEST_F(BlockRead, ThreeFailedAttemptsGiveTheLastAttemptsResult) {
    struct Case {
        std::string lastReply;
        std::int32_t result;
    };
    const std::string noMonitor = std::string(430, 'x');
    // The result is that of the third attempt: a short reply gives device failure, and a full
    // reply without "MONITOR UNIT" gives refusal.
    for (const Case& c : {Case{"short", LUM_DEVICE_FAILED}, Case{noMonitor, LUM_REFUSED}}) {
        ScriptedLine line;
        line.Expect("list f02,s01\r", noMonitor);
        line.Expect("list f02,s01\r", "short");
        line.Expect("list f02,s01\r", c.lastReply);
        EXPECT_EQ(Read(), c.result);
        EXPECT_EQ(line.Writes(), Lines(3, "list f02,s01\r"));
        EXPECT_TRUE(ValuesUntouched());
    }
}

TEST_F(BlockRead, ZeroByteInTheListReplyHidesWhatFollows) {
    ScriptedLine line;
    std::string reply = ListReply();
    // Index 3 is inside "list", so the text before the zero byte holds no "MONITOR UNIT" mark.
    reply[3] = '\0';
    for (int i = 0; i < 3; ++i) line.Expect("list f02,s01\r", reply);
    EXPECT_EQ(Read(), LUM_REFUSED);
    EXPECT_EQ(CapturedTexts().back(), "VOREV: BlockRead() failed to find 'MONITOR UNIT' in data response string");
}

TEST_F(BlockRead, ZeroByteAfterTheMonitorMarkFailsRatherThanShiftSlots) {
    ScriptedLine line;
    std::string reply = ListReply();
    // Index 60 lies in the padding, after the mark that starts at 9. The read fails before any
    // page is asked for rather than putting later values into the wrong slots.
    reply[60] = '\0';
    for (int i = 0; i < 3; ++i) line.Expect("list f02,s01\r", reply);
    EXPECT_EQ(Read(), LUM_REFUSED);
    EXPECT_EQ(line.Writes().size(), 3u);  // no page asked for
    EXPECT_TRUE(ValuesUntouched());
}

TEST_F(BlockRead, PageFailuresEndTheAttempt) {
    struct Case {
        const char* name;
        std::string page2;
        std::string pageMessage;
    };
    // Page 1 answers each time, while page 2 fails in three ways. The zero-byte case passes a
    // length so that the embedded zero byte is kept.
    const Case cases[] = {
        {"silent", "", "VOREV: BlockRead() reading page 2 failed to read a character"},
        {"zero byte hides the mark", std::string("\rP04 X 1.5\r\0Press <enter>", 26),
         "VOREV: BlockRead() reading page 2 failed to read a character"},
        {"no end mark in a full buffer", std::string(3200, 'q'),
         "VOREV: BlockRead() reading page 2 found no end mark in 2999 characters"},
    };
    for (const Case& c : cases) {
        ScriptedLine line;
        vorev_test::ClearLog();
        for (int attempt = 0; attempt < 3; ++attempt) {
            line.Expect("list f02,s01\r", ListReply());
            line.Expect("\r", Page(1));
            line.Expect("\r", c.page2);
        }
        EXPECT_EQ(Read(), LUM_REFUSED) << c.name;
        // Pages after the failed one are not asked for.
        EXPECT_EQ(line.Writes().size(), 9u) << c.name;
        const Lines log = CapturedTexts();
        EXPECT_NE(std::find(log.begin(), log.end(), c.pageMessage), log.end()) << c.name;
        EXPECT_EQ(log.back(), "VorEV: BlockRead() failed. Tag 'M101'") << c.name;
        // The slots stay untouched even though page 1 arrived in every attempt.
        EXPECT_TRUE(ValuesUntouched()) << c.name;
    }
}

TEST_F(BlockRead, MonitorTextLongerThanRxFailsWithoutWritingBeyondIt) {
    ScriptedLine line;
    // Each page is 815 bytes. Three pages come to 2445 bytes and four to 3260, past the
    // 3000-character limit.
    const std::string longPage = "\r" + std::string(800, 'L') + "\rPress <enter>";
    for (int attempt = 0; attempt < 3; ++attempt) {
        line.Expect("list f02,s01\r", ListReply());
        for (int n = 0; n < 4; ++n) line.Expect("\r", longPage);
    }
    // A recognisable value in chillerOpen shows that nothing was written past rx.
    context.chillerOpen = 0x11223344;  // the field behind rx
    EXPECT_EQ(Read(), LUM_REFUSED);
    EXPECT_EQ(context.chillerOpen, 0x11223344);
    // The byte at index 3000 stays zero.
    EXPECT_EQ(context.rx[3000], '\0');
    EXPECT_TRUE(ValuesUntouched());
    const Lines log = CapturedTexts();
    EXPECT_NE(std::find(log.begin(), log.end(), "VorEV: BlockRead() monitor text longer than 3000 characters"),
              log.end());
}

TEST_F(BlockRead, LongTagNamesAreCutInTheMessages) {
    ScriptedLine line;
    const std::string tag(300, 't');
    EXPECT_EQ(Read(1, LUM_CONTROL_POINT, tag.c_str()), LUM_REFUSED);
    // Of the tag's 300 characters, 255 appear in the message.
    EXPECT_EQ(CapturedTexts().back(), "VOREV: BlockRead() error. Tag '" + std::string(255, 't') + "' cannot be read");
}

}  // namespace
