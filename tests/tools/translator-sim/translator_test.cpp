/*
 * Checks the simulated translator as a driver sees it: each telegram is answered through
 * AnswerTelegram at a fixed time of day, and the reply's length and part of its text are checked.
 * The fixture holds one Translator, rebuilt by MakeTranslator on each Start, and helpers for the
 * logon order of each kind. YORK TALK needs only "access", while XL needs logon, a password digit,
 * open link and the link password in that order. Monitor text is decoded with DecodeMonitorText,
 * so writes can be checked as the values the pages show.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "monitor_reader.h"
#include "translator.h"

namespace translator_sim {
namespace {

using translator_sim_test::DecodeMonitorText;
using translator_sim_test::SlotOfPoint;

// The lengths a driver waits for; an error answer must never have one of them.
const std::set<std::size_t> awaitedLengths = {11, 20, 23, 33, 36, 40, 41, 59, 74, 430};

// The same time of day is passed to every answer.
const TimeOfDay noon{12, 0, 0};

// One exchange: the telegram, the expected reply size, and text the reply must contain.
struct Step {
    std::string telegram;
    std::size_t length;
    std::string contains;
};

class TranslatorTest : public ::testing::Test {
  protected:
    // Keeps only the reply bytes of the answer.
    std::string Say(const std::string& telegram) { return AnswerTelegram(translator, telegram, noon).reply; }

    // Only the kind is set, so other options keep their defaults, and any earlier state is
    // discarded.
    void Start(TranslatorKind kind) {
        TranslatorConfig config;
        config.kind = kind;
        translator = MakeTranslator(config);
    }

    void LogOnYorkTalk() {
        Start(TranslatorKind::yorkTalk);
        ASSERT_EQ(Say("access\r").size(), 20u);
    }

    // The default link is bus 00, chiller 01; "7" and "k4w" are the password and link password the
    // default config accepts.
    void LogOnXl(const std::string& link = "open link 00,01\r") {
        Start(TranslatorKind::xl);
        ASSERT_EQ(Say("logon\r").size(), 23u);
        ASSERT_EQ(Say("7\r"), "\n\rPASSWORD ACCEPTED\n\rYOU ARE LOGGED ON\n\r*");
        ASSERT_EQ(Say(link).size(), 74u);
        ASSERT_EQ(Say("k4w\r").size(), 40u);
        ASSERT_TRUE(translator.linkOpen);
    }

    // The list reply and its five pages, as a block read collects them.
    std::string ReadMonitor(int unit) {
        // 32 bytes hold "list f02,sNN\r" with room to spare.
        char telegram[32];
        std::snprintf(telegram, sizeof telegram, "list f02,s%02d\r", unit);
        std::string text = Say(telegram);
        EXPECT_EQ(text.size(), 430u);
        // The 430-byte list reply is followed by five pages, each requested by a lone carriage
        // return.
        for (int page = 1; page <= 5; ++page) text += Say("\r");
        return text;
    }

    void Expect(const Step& step) {
        SCOPED_TRACE(step.telegram);
        const std::string reply = Say(step.telegram);
        EXPECT_EQ(reply.size(), step.length) << reply;
        EXPECT_NE(reply.find(step.contains), std::string::npos) << reply;
    }

    Translator translator;
};

TEST_F(TranslatorTest, YorkTalkAnswersEveryTelegramWithItsLength) {
    Start(TranslatorKind::yorkTalk);
    // Switch replies differ in length by the state written: 0 gives 36 bytes and 1 gives 33, as
    // the XL steps show with "DE-ENERGIZED" against "ENERGIZED". A page after a list is 464 bytes.
    const Step steps[] = {
        {"access\r", 20, "ACCESS ACCEPTED"},
        {"list f02,s01\r", 430, "MONITOR UNIT 01"},
        {"\r", 464, "<enter>"},
        {"list f02,s02 c\r", 430, "MONITOR UNIT 02"},
        {"f01s01p09e45.50e\r", 36, "P09"},
        {"f01s01p10e7.000e\r", 36, "P10"},
        {"f01s01p03e0e\r", 36, "P03"},
        {"f01s01p08e1e\r", 33, "P08"},
        {"close link\r", 59, "NO LINK"},
        {"logoff\r", 11, "GOODBYE"},
    };
    for (const Step& step : steps) Expect(step);
}

TEST_F(TranslatorTest, XlAnswersEveryTelegramWithItsLength) {
    Start(TranslatorKind::xl);
    // The second close link finds no link open but still answers 59 bytes.
    const Step steps[] = {
        {"logon\r", 23, "PLEASE ENTER PASSWORD"},
        {"7\r", 41, "PASSWORD ACCEPTED"},
        {"open link 00,01\r", 74, "CHILLER 00,01"},
        {"k4w\r", 40, "LINK PASSWORD ACCEPTED"},
        {"list f02,s03\r", 430, "MONITOR UNIT 03"},
        {"f01s02p01e44.00e\r", 36, "P01"},
        {"f01s02p02e120.5e\r", 36, "120.5"},
        {"f01s01p01e0e\r", 36, "DE-ENERGIZED"},
        {"f01s01p01e1e\r", 33, "ENERGIZED"},
        {"close link\r", 59, "CLOSED"},
        {"close link\r", 59, "NO LINK"},
        {"logoff\r", 11, "GOODBYE"},
    };
    for (const Step& step : steps) Expect(step);
}

TEST_F(TranslatorTest, WriteRepliesBeginWithP) {
    LogOnYorkTalk();
    for (const char* telegram : {"f01s01p09e45.50e\r", "f01s01p00e1e\r", "f01s01p05e0e\r"}) {
        // Points 00 and 05 take switch writes here, and their replies start with 'P' like the
        // setpoint reply.
        EXPECT_EQ(Say(telegram).front(), 'P') << telegram;
    }
}

// Telegrams in the wrong state get an error text: never an awaited length,
// never a leading P, so the driver sees a failed exchange.
TEST_F(TranslatorTest, RefusesTelegramsTheStateDoesNotAllow) {
    struct Refusal {
        TranslatorKind kind;
        bool logOn;
        std::string telegram;
        std::string says;
    };
    // XL cases log on without opening a link, so anything that needs a chiller is refused.
    // "p09e1e" sends a one-character value to a setpoint point, which matches no point.
    const Refusal refusals[] = {
        {TranslatorKind::yorkTalk, false, "list f02,s01\r", "PLEASE LOG ON FIRST"},
        {TranslatorKind::yorkTalk, false, "f01s01p09e45.50e\r", "PLEASE LOG ON FIRST"},
        {TranslatorKind::yorkTalk, false, "close link\r", "PLEASE LOG ON FIRST"},
        {TranslatorKind::yorkTalk, false, "logon\r", "NOT RECOGNISED"},
        {TranslatorKind::yorkTalk, true, "open link 00,01\r", "NOT RECOGNISED"},
        {TranslatorKind::yorkTalk, true, "list f02,s09\r", "UNIT 09 NOT RESPONDING"},
        {TranslatorKind::yorkTalk, true, "list f02,s00\r", "UNIT 00 NOT RESPONDING"},
        {TranslatorKind::yorkTalk, true, "f01s07p09e45.50e\r", "UNIT 07 NOT RESPONDING"},
        {TranslatorKind::yorkTalk, true, "f01s01p09e1e\r", "NO SUCH POINT"},
        {TranslatorKind::yorkTalk, true, "f01s01p11e45.50e\r", "NO SUCH POINT"},
        {TranslatorKind::yorkTalk, true, "f01s01p03e2e\r", "NOT RECOGNISED"},
        {TranslatorKind::yorkTalk, true, "f01s01p09e12345e\r", "OUT OF RANGE"},
        {TranslatorKind::yorkTalk, true, "f01s01p09e4x.50e\r", "NOT RECOGNISED"},
        {TranslatorKind::yorkTalk, true, "hello\r", "NOT RECOGNISED"},
        {TranslatorKind::xl, false, "access\r", "NOT RECOGNISED"},
        {TranslatorKind::xl, false, "open link 00,01\r", "PLEASE LOG ON FIRST"},
        {TranslatorKind::xl, true, "list f02,s01\r", "NO LINK TO CHILLER OPEN"},
        {TranslatorKind::xl, true, "f01s02p01e44.00e\r", "NO LINK TO CHILLER OPEN"},
        {TranslatorKind::xl, true, "f01s01p01e1e\r", "NO LINK TO CHILLER OPEN"},
        {TranslatorKind::xl, true, "open link 00,09\r", "CHILLER 00,09 DOES NOT ANSWER"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.telegram);
        Start(r.kind);
        // Logs on without a link for XL; YORK TALK needs only "access".
        if (r.logOn) {
            if (r.kind == TranslatorKind::yorkTalk) {
                Say("access\r");
            } else {
                Say("logon\r");
                Say("7\r");
            }
        }
        const std::string reply = Say(r.telegram);
        EXPECT_NE(reply.find(r.says), std::string::npos) << reply;
        // A count of 0 means the reply size is none of the lengths a driver waits for.
        EXPECT_EQ(awaitedLengths.count(reply.size()), 0u) << reply.size();
        EXPECT_NE(reply.front(), 'P');
    }
}

TEST_F(TranslatorTest, XlWritesToTheLinkedChillerBySection) {
    // Chiller 03 is units[2]: units are indexed from 0 and chillers numbered from 1. Writing 41.50
    // sets units[2].setpoints[0] to 41.5, while unit 0 keeps 44.0 and stays running.
    LogOnXl("open link 00,03\r");
    ASSERT_EQ(Say("f01s02p01e41.50e\r").size(), 36u);
    ASSERT_EQ(Say("f01s01p01e0e\r").size(), 36u);
    EXPECT_EQ(translator.units[2].setpoints[0], 41.5);
    EXPECT_FALSE(translator.units[2].contacts[runContact]);
    EXPECT_EQ(translator.units[0].setpoints[0], 44.0);
    EXPECT_TRUE(translator.units[0].contacts[runContact]);
    // s01 holds the contacts, s02 the two setpoints: other combinations are no points.
    for (const char* telegram : {"f01s02p01e1e\r", "f01s01p01e44.00e\r", "f01s02p03e44.00e\r", "f01s03p01e1e\r"}) {
        EXPECT_NE(Say(telegram).find("NO SUCH POINT"), std::string::npos) << telegram;
    }
}

TEST_F(TranslatorTest, WrongXlPasswordAnswers41BytesButStaysLoggedOff) {
    Start(TranslatorKind::xl);
    // A wrong digit, two digits, an empty line and another telegram all get a 41-byte reply, the
    // same length as acceptance, so only the text tells them apart.
    for (const char* password : {"3\r", "77\r", "\r", "list f02,s01\r"}) {
        SCOPED_TRACE(password);
        ASSERT_EQ(Say("logon\r").size(), 23u);
        const std::string reply = Say(password);
        EXPECT_EQ(reply.size(), 41u);
        EXPECT_NE(reply.find("INVALID PASSWORD"), std::string::npos);
        EXPECT_FALSE(translator.loggedOn);
        EXPECT_NE(Say("open link 00,01\r").find("PLEASE LOG ON FIRST"), std::string::npos);
    }
}

TEST_F(TranslatorTest, PasswordOptionsChooseTheDigit) {
    TranslatorConfig config;
    config.kind = TranslatorKind::xl;
    // passwordDigit replaces the digit otherwise accepted, so "7" is refused.
    config.passwordDigit = '3';
    translator = MakeTranslator(config);
    Say("logon\r");
    EXPECT_NE(Say("7\r").find("INVALID"), std::string::npos);
    Say("logon\r");
    EXPECT_NE(Say("3\r").find("ACCEPTED"), std::string::npos);

    // With anyPasswordDigit, a digit such as "0" is accepted.
    config.anyPasswordDigit = true;
    translator = MakeTranslator(config);
    Say("logon\r");
    EXPECT_NE(Say("0\r").find("ACCEPTED"), std::string::npos);
}

TEST_F(TranslatorTest, WrongLinkPasswordAnswers40BytesAndLeavesTheLinkClosed) {
    Start(TranslatorKind::xl);
    Say("logon\r");
    Say("7\r");
    ASSERT_EQ(Say("open link 00,01\r").size(), 74u);
    // The link password is compared with its case: "K4W" is refused where "k4w" is accepted.
    const std::string reply = Say("K4W\r");
    EXPECT_EQ(reply.size(), 40u);
    EXPECT_NE(reply.find("INVALID LINK PASSWORD"), std::string::npos);
    // After the refused link password, list still finds no link.
    EXPECT_NE(Say("list f02,s01\r").find("NO LINK"), std::string::npos);
}

TEST_F(TranslatorTest, LogoffDropsLogonAndLink) {
    LogOnXl();
    // Logging off from a linked session clears both loggedOn and linkOpen.
    EXPECT_EQ(Say("logoff\r").size(), 11u);
    EXPECT_FALSE(translator.loggedOn);
    EXPECT_FALSE(translator.linkOpen);
    EXPECT_NE(Say("list f02,s01\r").find("PLEASE LOG ON FIRST"), std::string::npos);
    // Logging off is answered also when logged off.
    EXPECT_EQ(Say("logoff\r").size(), 11u);
}

// The list reply is followed by five pages: four end in "<enter>" and the fifth ends the prompt
// with "\r*".
TEST_F(TranslatorTest, PagesFollowTheListUntilTheLastOrAnotherTelegram) {
    LogOnYorkTalk();
    ASSERT_EQ(Say("list f02,s01\r").size(), 430u);
    for (int page = 1; page <= 4; ++page) {
        const std::string text = Say("\r");
        EXPECT_EQ(text.substr(text.size() - 7), "<enter>") << page;
    }
    const std::string last = Say("\r");
    EXPECT_EQ(last.substr(last.size() - 2), "\r*");
    // Past the last page a lone carriage return just gets the prompt.
    EXPECT_EQ(Say("\r"), "\n\r*");

    // Any other telegram between pages ends the paging, so the next carriage return gets only the
    // prompt.
    ASSERT_EQ(Say("list f02,s01\r").size(), 430u);
    Say("\r");
    Say("access\r");
    EXPECT_EQ(Say("\r"), "\n\r*");
}

TEST_F(TranslatorTest, VaryingPagesTakeANewLayoutForEveryList) {
    TranslatorConfig config;
    // Only varyPages is set; with the default kind, "access" logs on.
    config.varyPages = true;
    translator = MakeTranslator(config);
    ASSERT_EQ(Say("access\r").size(), 20u);
    const std::string first = ReadMonitor(1);
    const std::string second = ReadMonitor(1);
    // The two layouts differ in size yet decode to the same values.
    EXPECT_NE(first.size(), second.size());
    EXPECT_EQ(DecodeMonitorText(first), DecodeMonitorText(second));
    // Without the option every list is laid out alike.
    LogOnYorkTalk();
    EXPECT_EQ(ReadMonitor(1), ReadMonitor(1));
}

TEST_F(TranslatorTest, WritesShowInTheNextMonitorPages) {
    LogOnYorkTalk();
    auto before = DecodeMonitorText(ReadMonitor(1));
    // SlotOfPoint gives a point's index among the decoded values; each slot can be compared
    // directly or dereferenced, as below. Setpoint 1's default 44.0 shows at point 38.
    ASSERT_EQ(before[static_cast<std::size_t>(SlotOfPoint(38))], 44.0f);
    ASSERT_EQ(before[static_cast<std::size_t>(SlotOfPoint(41))], 1.0f);  // RMT START/STOP made
    ASSERT_EQ(before[static_cast<std::size_t>(SlotOfPoint(27))], 0.0f);  // COMPRESSOR ON

    // A translator takes what it is sent: "45.09" stands at 45.09, shown with one decimal.
    ASSERT_EQ(Say("f01s01p09e45.09e\r").size(), 36u);
    ASSERT_EQ(Say("f01s01p10e85.00e\r").size(), 36u);
    // Writing 0 to p01 opens the run contact. The monitor then shows point 41 at 0, compressor off
    // at 27 and no motor current at 12.
    ASSERT_EQ(Say("f01s01p01e0e\r").size(), 36u);  // stop the unit
    ASSERT_EQ(Say("f01s01p07e1e\r").size(), 33u);

    auto after = DecodeMonitorText(ReadMonitor(1));
    // 45.09 is shown with one decimal, so it reads back as 45.1.
    EXPECT_FLOAT_EQ(*after[static_cast<std::size_t>(SlotOfPoint(38))], 45.1f);
    EXPECT_FLOAT_EQ(*after[static_cast<std::size_t>(SlotOfPoint(39))], 85.0f);
    EXPECT_EQ(after[static_cast<std::size_t>(SlotOfPoint(41))], 0.0f);  // contact open
    EXPECT_EQ(after[static_cast<std::size_t>(SlotOfPoint(47))], 1.0f);  // RMT ICE MODE made
    EXPECT_EQ(after[static_cast<std::size_t>(SlotOfPoint(27))], 1.0f);  // COMPRESSOR OFF
    EXPECT_EQ(after[static_cast<std::size_t>(SlotOfPoint(12))], 0.0f);  // no motor current

    // Other units keep their state.
    auto unit2 = DecodeMonitorText(ReadMonitor(2));
    EXPECT_EQ(unit2[static_cast<std::size_t>(SlotOfPoint(41))], 1.0f);
}

TEST_F(TranslatorTest, SetpointRangeIsWhatTheDisplayHolds) {
    LogOnYorkTalk();
    // Each value is five characters: a sign, a leading zero, a trailing point. After each write
    // the monitor text stays within 3000 bytes.
    for (const char* value : {"-5.50", "0.050", "999.9", "-99.9", "9999."}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Say(std::string("f01s01p10e") + value + "e\r").size(), 36u);
        EXPECT_EQ(ReadMonitor(1).size() <= 3000, true);
    }
    // 12345 and -1000 lie outside the range the display holds and are refused.
    EXPECT_NE(Say("f01s01p10e12345e\r").find("OUT OF RANGE"), std::string::npos);
    EXPECT_NE(Say("f01s01p10e-1000e\r").find("OUT OF RANGE"), std::string::npos);
}

}  // namespace
}  // namespace translator_sim
