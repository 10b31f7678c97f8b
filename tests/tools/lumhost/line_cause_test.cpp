// Why a call that reached the translator failed, read back from the driver's
// trace: the trace lines below are the driver's own, as it writes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_cause.h"
#include "telegram_trace.h"

namespace lumhost {
namespace {

// Feeds the lines to TakeTraceLine one at a time, in order, as a call's log would be read.
TelegramTrace TraceOf(const std::vector<std::string>& lines) {
    TelegramTrace trace;
    for (const std::string& line : lines) TakeTraceLine(trace, line);
    return trace;
}

// The log of a telegram and, unless `reply` is null, of its traced reply,
// twenty bytes to a trace line as the driver writes them.
std::vector<std::string> Exchange(const std::vector<std::string>& sent, const std::vector<std::string>* reply) {
    // Each telegram opens with the driver's sending marker and a blank line. A null reply leaves
    // out the "Received" marker entirely, unlike an empty reply, which is traced with no bytes.
    std::vector<std::string> lines{"VOREV: SendStr() sending...", ""};
    lines.insert(lines.end(), sent.begin(), sent.end());
    if (reply != nullptr) {
        lines.push_back("VOREV: Received...");
        lines.push_back("");
        lines.insert(lines.end(), reply->begin(), reply->end());
    }
    return lines;
}

// Concatenates logs in order, so a call can be built exchange by exchange.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

// Replies are split as the driver traces them, twenty bytes to a line; kCutNotRecognised is a
// single full twenty-byte line ending mid-word, and kNothing is a traced reply with nothing in it.
const std::vector<std::string> kAccessAccepted{"DCE: <Lf><Cr>ACCESS ACCEPTED<Lf><Cr>*"};
const std::vector<std::string> kNothing{};
const std::vector<std::string> kUnitNotResponding{"DCE: <Lf><Cr>UNIT 05 NOT RESPON ", "DCE: DING<Lf><Cr>* "};
const std::vector<std::string> kPasswordPrompt{"DCE: <Lf><Cr>PLEASE ENTER PASSW ", "DCE: ORD "};
const std::vector<std::string> kInvalidPassword{"DCE: <Lf><Cr>INVALID PASSWORD<Lf><Cr>",
                                                "DCE: YOU ARE LOGGED OFF<Lf><Cr>", "DCE: * "};
const std::vector<std::string> kCutNotRecognised{"DCE: <Lf><Cr>COMMAND NOT RECOGN "};
const std::vector<std::string> kPleaseLogOn{"DCE: <Lf><Cr>PLEASE LOG ON FIRS ", "DCE: T<Lf><Cr>* "};

// The device, baud rate and kind that the expected cause texts quote.
const LineSettings kLine{"/dev/ttyS0", 9600, "YORK TALK comms TRANSLATOR"};

TEST(TelegramTrace, TraceLinesGiveBackTheirBytes) {
    struct Case {
        const char* line;
        std::string bytes;
    };
    // TracedBytes drops the "DTE: " or "DCE: " tag and turns whole names such as <Cr>, <Lf> and
    // <Nul> into their bytes. It leaves a partial name like "<Cr" as text and removes one trailing
    // space, so two spaces at the end leave one.
    const Case cases[] = {
        {"DTE: close link<Cr>", "close link\r"},
        {"DCE: <Lf><Cr>PLEASE LOG ON FIRS ", "\n\rPLEASE LOG ON FIRS"},
        {"DCE: T<Lf><Cr>* ", "T\n\r*"},
        {"DCE: ends with a space  ", "ends with a space "},  // the byte's space, then the trace's own
        {"DCE: <Nul>x<Cr><Lf>", std::string("\0x\r\n", 4)},
        {"DCE: <Cr", "<Cr"},  // not a whole name: its characters as they are
        {"DCE: ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TracedBytes(c.line), c.bytes) << c.line;
}

TEST(TelegramTrace, ACallsLogBecomesItsExchanges) {
    const std::vector<std::string> accessSent{"DTE: access<Cr>"};
    const std::vector<std::string> writeSent{"DTE: f01s01p09e45.00e", "DTE: <Cr>"};
    // Unrelated VOREV lines are ignored between exchanges, and the write telegram's two trace
    // lines join into a single sent string.
    std::vector<std::string> log = Joined({{"VOREV: YorkInit() Sending Logon and Password..."},
                                           Exchange(accessSent, &kAccessAccepted),
                                           {"VOREV: YorkInit() unrelated line"},
                                           Exchange(writeSent, nullptr),
                                           Exchange({"DTE: logoff<Cr>"}, &kNothing)});
    const TelegramTrace trace = TraceOf(log);
    ASSERT_EQ(trace.exchanges.size(), 3u);
    EXPECT_EQ(trace.exchanges[0].sent, "access\r");
    EXPECT_TRUE(trace.exchanges[0].replyTraced);
    EXPECT_EQ(trace.exchanges[0].reply, "\n\rACCESS ACCEPTED\n\r*");
    EXPECT_EQ(trace.exchanges[1].sent, "f01s01p09e45.00e\r");
    EXPECT_FALSE(trace.exchanges[1].replyTraced);  // the driver does not trace a write's reply
    EXPECT_EQ(trace.exchanges[2].sent, "logoff\r");
    EXPECT_TRUE(trace.exchanges[2].replyTraced);  // traced, and nothing arrived
    EXPECT_EQ(trace.exchanges[2].reply, "");

    // A long call keeps its first exchanges, where the first failure lies.
    TelegramTrace longTrace;
    // kTracedExchanges + 5 identical exchanges: only the first kTracedExchanges are kept, and each
    // still joins its two reply lines into "\n\rPLEASE LOG ON FIRST\n\r*".
    for (std::size_t i = 0; i < kTracedExchanges + 5; ++i) {
        for (const std::string& line : Exchange({"DTE: <Cr>"}, &kPleaseLogOn)) TakeTraceLine(longTrace, line);
    }
    EXPECT_EQ(longTrace.exchanges.size(), kTracedExchanges);
    EXPECT_EQ(longTrace.exchanges.back().reply, "\n\rPLEASE LOG ON FIRST\n\r*");
}

TEST(LineCause, ReadsEachAnswer) {
    struct Case {
        std::string reply;
        AnswerKind kind;
        std::string words;
    };
    // ReadAnswer splits at line ends, trims each line, joins up to three with " / " and stops at
    // the "*" prompt. Past 120 characters it cuts and adds "...". A lone prompt is shown with its
    // line ends spelled out, and a control byte in readable text becomes "?". Text like the
    // high-byte case is judged unreadable.
    const Case cases[] = {
        {"", AnswerKind::kNone, ""},
        {"\n\rUNIT 05 NOT RESPONDING\n\r*", AnswerKind::kWords, "UNIT 05 NOT RESPONDING"},
        {"\n\rINVALID PASSWORD\n\rYOU ARE LOGGED OFF\n\r*", AnswerKind::kWords,
         "INVALID PASSWORD / YOU ARE LOGGED OFF"},
        {"  A  \n\rB\n\rC\n\rD", AnswerKind::kWords, "A / B / C"},  // three lines at most
        {"\n\r*", AnswerKind::kWords, "<Lf><Cr>*"},                 // only the prompt: shown as it came
        {"\x80\xfe\x11 x\x9f", AnswerKind::kUnreadable, ""},        // another baud rate
        {"OK DONE\x01", AnswerKind::kWords, "OK DONE?"},
        {"\n\rNO SUCH POINT\n\r*OLDER TEXT", AnswerKind::kWords, "NO SUCH POINT"},  // the prompt ends it
        {std::string(200, 'W'), AnswerKind::kWords, std::string(120, 'W') + "..."},
    };
    for (const Case& c : cases) {
        // words starts non-empty, so each case also checks that ReadAnswer overwrites it, leaving
        // it empty for no answer or an unreadable one.
        std::string words = "left over";
        EXPECT_EQ(ReadAnswer(c.reply, words), c.kind) << c.reply;
        EXPECT_EQ(words, c.words) << c.reply;
    }
}

TEST(LineCause, TellsWhichStepFailedAndHow) {
    const std::vector<std::string> access{"DTE: access<Cr>"};
    const std::vector<std::string> list{"DTE: list f02,s05<Cr>"};
    const std::vector<std::string> logon{"DTE: logon<Cr>"};
    const std::vector<std::string> password{"DTE: 7<Cr>"};
    const std::vector<std::string> openLink{"DTE: open link 00,01<Cr>"};
    // garbled is one short line. garbledTwenty holds exactly twenty bytes, the length of a full
    // line, so the log goes on to the list telegram; the unreadable logon answer must still be
    // found as the cause.
    const std::vector<std::string> garbled{"DCE: <Nul>\x80\x81\x82\xff "};
    const std::vector<std::string> garbledTwenty{
        "DCE: \x80\x81\x82\xff"
        "AB\x80\x81\x82\xff\x80\x81\x82\xff\x80\x81\x82\xff"
        "CD "};
    struct Case {
        const char* what;
        std::vector<std::string> log;
        ExchangeStep step;
        AnswerKind answer;
        std::string text;
    };
    // Each step is known by its telegram: "access" and "logon" open a session, the "7" sent after
    // the password prompt is the password, and "list f02,s05" is the list for unit 5. The advice
    // points to the cable and baud rate for silence, the framing for garbage, and the translator
    // kind or password for refusals.
    const Case cases[] = {
        {"silent from the start", Exchange(access, &kNothing), ExchangeStep::kAccess, AnswerKind::kNone,
         "no answer at all to the logon (\"access\"): check the cable to /dev/ttyS0, that it is the translator's port, "
         "and the baud rate (9600)"},
        {"garbled", Exchange(access, &garbled), ExchangeStep::kAccess, AnswerKind::kUnreadable,
         "an unreadable answer to the logon (\"access\"): check the baud rate (9600), the data bits, the parity and "
         "the stop bits against the translator's"},
        {"garbled, of the right length", Joined({Exchange(access, &garbledTwenty), Exchange(list, &kNothing)}),
         ExchangeStep::kAccess, AnswerKind::kUnreadable,
         "an unreadable answer to the logon (\"access\"): check the baud rate (9600), the data bits, the parity and "
         "the stop bits against the translator's"},
        {"a unit the translator does not have",
         Joined({Exchange(access, &kAccessAccepted), Exchange(list, &kUnitNotResponding)}), ExchangeStep::kList,
         AnswerKind::kWords,
         "the translator answered the list telegram for unit 5 (\"list f02,s05\") with \"UNIT 05 NOT RESPONDING\": "
         "check the unit number and the translator kind (the station is set up for a YORK TALK comms TRANSLATOR: "
         "--translator 0|1)"},
        {"the list telegram unanswered after a logon",
         Joined({Exchange(access, &kAccessAccepted), Exchange(list, &kNothing)}), ExchangeStep::kList,
         AnswerKind::kNone,
         "no answer to the list telegram for unit 5 (\"list f02,s05\"), after the translator had answered the "
         "telegrams before it: check the unit number and the translator kind (the station is set up for a YORK "
         "TALK comms TRANSLATOR: --translator 0|1), and the read time-out (--timeout-ms)"},
        // The wrong password is answered with the right length: the driver goes
        // on, and the link fails; the password is the cause.
        {"a wrong password",
         Joined({Exchange(logon, &kPasswordPrompt), Exchange(password, &kInvalidPassword),
                 Exchange(openLink, &kPleaseLogOn)}),
         ExchangeStep::kPassword, AnswerKind::kWords,
         "the translator answered the logon password with \"INVALID PASSWORD / YOU ARE LOGGED OFF\": check the "
         "translator kind (the station is set up for a YORK TALK comms TRANSLATOR: --translator 0|1) and the "
         "translator's logon password"},
        // Another kind of translator: the right length, but a refusal.
        {"access to a translator of the other kind",
         Joined({Exchange(access, &kCutNotRecognised), Exchange(list, &kPleaseLogOn)}), ExchangeStep::kAccess,
         AnswerKind::kWords,
         "the translator answered the logon (\"access\") with \"COMMAND NOT RECOGN\": check the translator kind (the "
         "station is set up for a YORK TALK comms TRANSLATOR: --translator 0|1)"},
        {"a logon answered without the password prompt", Exchange(logon, &kPleaseLogOn), ExchangeStep::kLogon,
         AnswerKind::kWords,
         "the translator answered the logon (\"logon\") with \"PLEASE LOG ON FIRST\": check the translator kind (the "
         "station is set up for a YORK TALK comms TRANSLATOR: --translator 0|1) and the translator's logon password"},
    };
    for (const Case& c : cases) {
        // The reply buffer is empty here, so only the traced exchanges decide the cause.
        const LineCause cause = FindLineCause(TraceOf(c.log).exchanges, std::string());
        ASSERT_TRUE(cause.found) << c.what;
        EXPECT_EQ(cause.step, c.step) << c.what;
        EXPECT_EQ(cause.answer, c.answer) << c.what;
        EXPECT_EQ(LineCauseText(cause, kLine), c.text) << c.what;
    }
    // An empty trace yields no cause at all.
    EXPECT_FALSE(FindLineCause({}, std::string()).found);
}

TEST(LineCause, AnUnfailedTraceBlamesItsLastExchange) {
    // Pages end at an end mark, not at a length: when the list reply was
    // whole, a page that never ended is the last exchange of the call.
    std::vector<std::string> listReply{"DCE: MONITOR UNIT 01 PAGE "};  // 20 bytes to a line
    // After the 20-byte first line come twenty lines of twenty bytes and then ten bytes: 20 + 400
    // + 10 makes the 430 checked below.
    for (int i = 0; i < 20; ++i) listReply.push_back("DCE: P01 LVG CHW TEMP 44F ");
    listReply.push_back("DCE: 0123456789 ");  // 430 bytes in all
    const std::vector<std::string> page{"DCE: <Lf><Cr>P02 RET"};
    const auto log = Joined({Exchange({"DTE: list f02,s01<Cr>"}, &listReply), Exchange({"DTE: <Cr>"}, &page)});
    const TelegramTrace trace = TraceOf(log);
    ASSERT_EQ(trace.exchanges.size(), 2u);
    ASSERT_EQ(trace.exchanges[0].reply.size(), 430u);
    // No exchange failed outright, so the last one is blamed: the bare <Cr> that asked for the
    // next page, with its partial text "P02 RET" as the words.
    const LineCause cause = FindLineCause(trace.exchanges, std::string());
    EXPECT_EQ(cause.step, ExchangeStep::kPage);
    EXPECT_EQ(cause.words, "P02 RET");
}

TEST(LineCause, AWritesOwnReplyComesFromTheReplyBuffer) {
    const auto access = Exchange({"DTE: access<Cr>"}, &kAccessAccepted);
    const auto write = Exchange({"DTE: f01s01p09e12345e<Cr>"}, nullptr);
    // Three identical writes after an answered logon; none has a traced reply, so a write's answer
    // can come only from the reply buffer.
    const auto exchanges = TraceOf(Joined({access, write, write, write})).exchanges;
    const std::string accessReply = "\n\rACCESS ACCEPTED\n\r*";

    // The buffer as the logon left it, with older bytes behind: no reply.
    EXPECT_EQ(UntracedWriteReply("", accessReply + "old", exchanges), "");
    EXPECT_EQ(UntracedWriteReply("GOODBYE", "GOODBYE", exchanges), "");
    const std::string refusal = "\n\rSETPOINT VALUE OUT OF RANGE\n\r*";
    // Here the refusal has overwritten the logon's bytes, and the leftover "ld" behind it is
    // returned along with it.
    EXPECT_EQ(UntracedWriteReply(accessReply, refusal + "ld", exchanges), refusal + "ld");

    // The words stop at the "*" prompt, so the leftover "ld" drops out of the refusal text.
    const LineCause refused = FindLineCause(exchanges, refusal + "ld");
    EXPECT_TRUE(WriteRefused(refused));
    EXPECT_EQ(WriteFailureText(refused, kLine, "12345", "C109"),
              "the translator refused 12345 for C109: it answered \"SETPOINT VALUE OUT OF RANGE\"");

    // Without a prompt the answer counts as incomplete rather than refused, and the text warns
    // that the value may have been taken.
    const LineCause cutShort = FindLineCause(exchanges, "P09 ACCEPTED - SE");
    EXPECT_FALSE(WriteRefused(cutShort));
    EXPECT_EQ(WriteFailureText(cutShort, kLine, "45", "C109"),
              "the translator's answer to writing 45 to C109 came incomplete (\"P09 ACCEPTED - SE\"): it may have "
              "taken the value; read the unit to see");

    // An empty buffer makes the write itself the failed step; lineAnswered records that the logon
    // before it had been answered.
    const LineCause silent = FindLineCause(exchanges, "");
    EXPECT_FALSE(WriteRefused(silent));
    EXPECT_EQ(silent.step, ExchangeStep::kWrite);
    EXPECT_TRUE(silent.lineAnswered);
    EXPECT_EQ(WriteFailureText(silent, kLine, "45", "C109")
                  .rfind("writing 45 to C109 failed: no answer to the write "
                         "telegram (\"f01s01p09e12345e\"), after ",
                         0),
              0u);

    // A logon that failed is the cause, whatever the buffer holds.
    const auto silentLogon = TraceOf(Exchange({"DTE: access<Cr>"}, &kNothing)).exchanges;
    // "stale" is ignored because the access exchange had already gone unanswered.
    EXPECT_EQ(FindLineCause(silentLogon, "stale").step, ExchangeStep::kAccess);
}

}  // namespace
}  // namespace lumhost
