// Logon and the XL link over the scripted line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "chiller/link.h"
#include "support/host_log.h"
#include "support/scripted_line.h"

namespace {

using vorev_test::CapturedTexts;
using vorev_test::ScriptedLine;
using Lines = std::vector<std::string>;

// Builds a zeroed station on the scripted line with read time-out 100. Clearing the log here makes
// each test's captured log start with its own lines.
StationContext Station(std::int32_t translator) {
    StationContext context;
    std::memset(&context, 0, sizeof context);
    context.port = ScriptedLine::kHandle;
    context.timeout = 100;
    context.translator = translator;
    vorev_test::ClearLog();
    return context;
}

bool Contains(const Lines& lines, const std::string& wanted) {
    for (const std::string& line : lines) {
        if (line == wanted) return true;
    }
    return false;
}

const std::string kPrompt = "\r\nPLEASE ENTER PASSWORD";                       // 23 bytes
const std::string kWelcome = "\r\nLOGGED ON TO TRANSLATOR XL, READY   >\r\n";  // 41 bytes

TEST(YorkInit, YorkTalkLogonIsDecidedByTwentyBytesIntoRx) {
    struct Case {
        std::string reply;
        bool ok;
    };
    // York talk (translator 0) logon succeeds on a 20-byte reply and fails on a 19-byte one.
    for (const Case& c : {Case{std::string(20, 'A'), true}, Case{std::string(19, 'A'), false}}) {
        ScriptedLine line;
        StationContext station = Station(0);
        // rx is prefilled so the test can see which bytes the reply overwrote.
        std::memset(station.rx, 'o', 30);
        line.Expect("access\r", c.reply);
        EXPECT_EQ(vorev::YorkInit(station), c.ok);
        EXPECT_EQ(station.loggedOn, c.ok ? 1 : 0);
        const Lines log = CapturedTexts();
        EXPECT_EQ(log.front(), "VOREV: YorkInit() Sending Logon and Password...");
        // rx is read over, not cleared, but the trace shows only the reply,
        // never the older text that lies behind it.
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[log.size() - 3], "VOREV: Received...");
        EXPECT_EQ(log[log.size() - 2], "");
        // The trace line ends with a space after the reply's bytes.
        EXPECT_EQ(log.back(), "DCE: " + c.reply + " ");
        EXPECT_EQ(std::string(station.rx, 30), c.reply + std::string(30 - c.reply.size(), 'o'));
        EXPECT_EQ(line.Writes(), Lines{"access\r"});
    }
}

TEST(YorkInit, XlLogonSendsThePasswordWhateverTheFirstReply) {
    struct Case {
        std::string logonReply;
        std::string passwordReply;
        bool ok;
        bool invalidLogonLogged;
    };
    const std::string password = std::string(1, vorev::kXlLogonPasswordDigit) + "\r";
    // The first reply only decides whether "Invalid response" is logged. The 41-byte welcome
    // decides the logon, and a 40-byte one fails it.
    const Case cases[] = {
        {kPrompt, kWelcome, true, false},
        {std::string(23, 'x'), kWelcome, true, true},
        {"SHORT", kWelcome, true, true},
        {kPrompt, kWelcome.substr(0, 40), false, false},
    };
    for (const Case& c : cases) {
        ScriptedLine line;
        StationContext station = Station(1);
        line.Expect("logon\r", c.logonReply);
        line.Expect(password, c.passwordReply);
        EXPECT_EQ(vorev::YorkInit(station), c.ok) << c.logonReply;
        EXPECT_EQ(station.loggedOn, c.ok ? 1 : 0);
        EXPECT_EQ(line.Writes(), (Lines{"logon\r", password}));
        const Lines log = CapturedTexts();
        EXPECT_EQ(Contains(log, "VOREV: YorkInit() Invalid response received to Logon ('" + c.logonReply + "')"),
                  c.invalidLogonLogged);
        EXPECT_EQ(log.back() == "VOREV: YorkInit() Logon and Password entered successfuly", c.ok);
    }
}

TEST(YorkInit, FailedPasswordLineShowsTheReplyReadOverTheLogonReply) {
    ScriptedLine line;
    StationContext station = Station(1);
    line.Expect("logon\r", kPrompt);
    line.Expect(std::string(1, vorev::kXlLogonPasswordDigit) + "\r", "NO");
    EXPECT_FALSE(vorev::YorkInit(station));
    // The 2-byte "NO" lies over the prompt's "\r\n", so the message shows "NOPLEASE ENTER
    // PASSWORD".
    EXPECT_EQ(CapturedTexts().back(),
              "VOREV: YorkInit() Invalid response received to 'Send Password' ('NO" + kPrompt.substr(2) + "')");
}

// Each reply is read over the one before it; the trace of each shows only the
// bytes that arrived for it.
TEST(ReceivedTrace, ShowsOnlyTheBytesOfTheReplyNeverStaleTextBehindThem) {
    {
        ScriptedLine line;
        StationContext station = Station(1);
        // The 23-byte prompt is traced twenty bytes to a line, 20 and then 3, with \r and \n shown
        // as <Cr> and <Lf>.
        line.Expect("logon\r", kPrompt);
        line.Expect(std::string(1, vorev::kXlLogonPasswordDigit) + "\r", "NO");
        EXPECT_FALSE(vorev::YorkInit(station));
        Lines received;
        for (const std::string& text : CapturedTexts()) {
            // Keeps only the received-trace lines, those that begin "DCE: ".
            if (text.rfind("DCE: ", 0) == 0) received.push_back(text);
        }
        // The password reply lies over the prompt; its trace stops after "NO".
        EXPECT_EQ(received, (Lines{"DCE: <Cr><Lf>PLEASE ENTER PASSW ", "DCE: ORD ", "DCE: NO "}));
    }
    {
        ScriptedLine line;
        StationContext station = Station(0);
        std::memset(station.rx, 0, sizeof station.rx);
        // Stale text of 26 bytes from an earlier reply; the 11-byte logoff reply covers its first
        // 11 bytes.
        const std::string stale = "f01s01 ACCEPTED, READY >\r\n";
        std::memcpy(station.rx, stale.data(), stale.size());
        line.Expect("logoff\r", "GOODBYE\r\n>\r");
        vorev::LogOffBeforeClosing(station);
        const Lines log = CapturedTexts();
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[log.size() - 3], "VOREV: Received...");
        EXPECT_EQ(log[log.size() - 2], "");
        // The trace stops after the 11 reply bytes, and none of the stale text appears.
        EXPECT_EQ(log.back(), "DCE: GOODBYE<Cr><Lf>><Cr>");
        EXPECT_EQ(std::string(station.rx), "GOODBYE\r\n>\r" + stale.substr(11));  // the buffer as before
    }
    {
        ScriptedLine line;
        StationContext station = Station(0);
        std::memset(station.rx, 'o', 40);
        line.Expect("close link\r", "BYE");  // a short reply: the trace shows what did arrive
        // Three bytes are fewer than the close link reply needs, so CloseChiller fails.
        EXPECT_FALSE(vorev::CloseChiller(station));
        EXPECT_EQ(CapturedTexts().back(), "DCE: BYE ");
    }
}

// Kind 7, neither York talk nor XL, is refused without any telegram and leaves the station logged
// off.
TEST(YorkInit, UnknownTranslatorKindExchangesNothing) {
    ScriptedLine line;
    StationContext station = Station(7);
    EXPECT_FALSE(vorev::YorkInit(station));
    EXPECT_TRUE(line.Writes().empty());
    EXPECT_EQ(station.loggedOn, 0);
}

TEST(OpenChiller, OpensWithLinkPasswordAfterAPause) {
    ScriptedLine line;
    StationContext station = Station(1);
    // 74 bytes answer the open link telegram; a 250 ms pause then comes before the link password
    // "k4w".
    line.Expect("open link 00,01\r", std::string(74, 'L'));
    line.Expect("k4w\r", std::string(40, 'K'));
    EXPECT_TRUE(vorev::OpenChiller(station));
    EXPECT_EQ(line.Pauses(), std::vector<std::uint32_t>{250});
    const Lines log = CapturedTexts();
    EXPECT_EQ(log.front(), "LUMSO: Opening Chiller...");
    EXPECT_TRUE(Contains(log, "VOREV() OpenChiller() successful"));
    EXPECT_TRUE(Contains(log, "VOREV() OpenChiller() Entering password..."));
    EXPECT_EQ(log.back(), "VOREV() OpenChiller() Entering password succesful");
}

TEST(OpenChiller, FailuresOfEitherReply) {
    {
        ScriptedLine line;
        StationContext station = Station(1);
        // 73 bytes are one short, so neither the pause nor the password telegram follows.
        line.Expect("open link 00,01\r", std::string(73, 'L'));
        EXPECT_FALSE(vorev::OpenChiller(station));
        EXPECT_TRUE(line.Pauses().empty());
        EXPECT_EQ(line.Writes(), Lines{"open link 00,01\r"});
        EXPECT_EQ(CapturedTexts().back(), "VOREV() OpenChiller() failed");
    }
    {
        ScriptedLine line;
        StationContext station = Station(1);
        line.Expect("open link 00,01\r", std::string(74, 'L'));
        // A 39-byte reply to the password fails after the pause has been taken.
        line.Expect("k4w\r", std::string(39, 'K'));
        EXPECT_FALSE(vorev::OpenChiller(station));
        EXPECT_EQ(line.Pauses(), std::vector<std::uint32_t>{250});
        EXPECT_EQ(CapturedTexts().back(), "VOREV() OpenChiller() Entering password failed");
    }
}

TEST(CloseChiller, AnsweredOrSilentTranslator) {
    {
        ScriptedLine line;
        StationContext station = Station(0);
        // 59 bytes answer the close, a 250 ms pause follows, and the five extra bytes are gone
        // afterwards.
        line.Expect("close link\r", std::string(59, 'C') + "extra");
        EXPECT_TRUE(vorev::CloseChiller(station));
        EXPECT_EQ(line.Pauses(), std::vector<std::uint32_t>{250});
        EXPECT_EQ(line.WaitingBytes(), 0u);  // the rest was discarded
    }
    {
        ScriptedLine line;
        StationContext station = Station(1);
        // No reply is scripted, and "late" is scheduled 2500 ms ahead. CloseChiller fails without
        // pausing, and after a further 2000 ms the four late bytes are waiting unread.
        line.Expect("close link\r");
        line.Arrive("late", 2500);
        EXPECT_FALSE(vorev::CloseChiller(station));
        EXPECT_TRUE(line.Pauses().empty());
        EXPECT_EQ(line.Writes(), Lines{"close link\r"});
        line.AdvanceMs(2000);
        EXPECT_EQ(line.WaitingBytes(), 4u);
    }
}

// The session state moves only where the exchanges succeed: a reopen whose
// close succeeded but whose open failed leaves the link noted open, so the
// next write closes it again before opening.
TEST(LogOnAndOpenLink, StepsAndSessionStateOfEachCase) {
    // Each case sets the translator and session state and scripts its exchanges in order. It then
    // checks the failure kind, the telegrams written and the state afterwards.
    const std::string password = std::string(1, vorev::kXlLogonPasswordDigit) + "\r";
    struct Case {
        const char* name;
        std::int32_t translator;
        std::uint8_t loggedOn;
        std::int32_t chillerOpen;
        vorev::OpenLink open;
        std::vector<std::pair<std::string, std::string>> exchanges;
        vorev::LinkFailure failure;
        std::uint8_t loggedOnAfter;
        std::int32_t chillerOpenAfter;
    };
    const std::pair<std::string, std::string> openLink{"open link 00,01\r", std::string(74, 'L')};
    const std::pair<std::string, std::string> linkPassword{"k4w\r", std::string(40, 'K')};
    const std::pair<std::string, std::string> closeLink{"close link\r", std::string(59, 'C')};
    // York talk logs on even for kReopen but never touches the link. A failed close stops before
    // any open and leaves the link noted open. A failed link password leaves the link noted
    // closed.
    const Case cases[] = {
        {"york talk logon",
         0,
         0,
         0,
         vorev::OpenLink::kReopen,
         {{"access\r", std::string(20, 'A')}},
         vorev::LinkFailure::kNone,
         1,
         0},
        {"york talk logon fails",
         0,
         0,
         0,
         vorev::OpenLink::kKeepOpen,
         {{"access\r", "A"}},
         vorev::LinkFailure::kLogon,
         0,
         0},
        {"xl logon and open",
         1,
         0,
         0,
         vorev::OpenLink::kKeepOpen,
         {{"logon\r", kPrompt}, {password, kWelcome}, openLink, linkPassword},
         vorev::LinkFailure::kNone,
         1,
         1},
        {"xl open link kept", 1, 1, 1, vorev::OpenLink::kKeepOpen, {}, vorev::LinkFailure::kNone, 1, 1},
        {"xl open link reopened",
         1,
         1,
         1,
         vorev::OpenLink::kReopen,
         {closeLink, openLink, linkPassword},
         vorev::LinkFailure::kNone,
         1,
         1},
        {"xl close fails",
         1,
         1,
         1,
         vorev::OpenLink::kReopen,
         {{"close link\r", "C"}},
         vorev::LinkFailure::kCloseLink,
         1,
         1},
        {"xl reopen fails after close",
         1,
         1,
         1,
         vorev::OpenLink::kReopen,
         {closeLink, {"open link 00,01\r", "L"}},
         vorev::LinkFailure::kOpenLink,
         1,
         1},
        {"xl open fails",
         1,
         1,
         0,
         vorev::OpenLink::kKeepOpen,
         {openLink, {"k4w\r", "K"}},
         vorev::LinkFailure::kOpenLink,
         1,
         0},
    };
    for (const Case& c : cases) {
        ScriptedLine line;
        StationContext station = Station(c.translator);
        station.loggedOn = c.loggedOn;
        station.chillerOpen = c.chillerOpen;
        Lines telegrams;
        for (const auto& exchange : c.exchanges) {
            line.Expect(exchange.first, exchange.second);
            telegrams.push_back(exchange.first);
        }
        EXPECT_EQ(vorev::LogOnAndOpenLink(station, c.open), c.failure) << c.name;
        // The writes must equal exactly the scripted telegrams, so no exchange past a failure is
        // attempted.
        EXPECT_EQ(line.Writes(), telegrams) << c.name;
        EXPECT_EQ(station.loggedOn, c.loggedOnAfter) << c.name;
        EXPECT_EQ(station.chillerOpen, c.chillerOpenAfter) << c.name;
    }
}

TEST(CloseChillerAfterWrite, NotesTheLinkClosedOnlyWhenAnswered) {
    // A 59-byte reply to close link clears chillerOpen, while a 1-byte reply leaves it at 1.
    for (const bool answered : {true, false}) {
        ScriptedLine line;
        StationContext station = Station(1);
        station.chillerOpen = 1;
        line.Expect("close link\r", answered ? std::string(59, 'C') : "C");
        EXPECT_EQ(vorev::CloseChillerAfterWrite(station), answered);
        EXPECT_EQ(station.chillerOpen, answered ? 0 : 1);
    }
}

}  // namespace
