/*
 * Checks how a recorded transcript is replayed: escaping and unescaping of bytes, parsing a
 * transcript into exchanges of a sent telegram with its reply, and how a replay answers telegrams
 * that match or miss the next exchange. The recorded text is shared by the parse test and the
 * policy test. In the policy test each case builds a new Replay at index 0, so one matched
 * telegram moves it forward before the mismatch is tried.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay.h"
#include "transcript.h"

namespace translator_sim {
namespace {

TEST(Replay, UnescapeUndoesEscapeForEveryByte) {
    std::string all;
    // All 256 byte values, NUL and bytes above 0x7f included, so the round trip goes through every
    // escape form.
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    std::string back;
    ASSERT_TRUE(UnescapeBytes(EscapeBytes(all), back));
    EXPECT_EQ(back, all);
    // In order: a lone backslash, an unknown escape letter, a hex escape with one digit, a non-hex
    // digit, and an unescaped quote.
    for (const char* broken : {"\\", "\\q", "\\x4", "\\xg0", "a\"b"}) {
        EXPECT_FALSE(UnescapeBytes(broken, back)) << broken;
    }
}

// Shaped like a recording: a header comment, DTE lines of time, direction, byte count and quoted
// escaped bytes, DCE replies, and --- notes. The test expects four exchanges, so the "abc" line
// followed by its discard note yields none.
const char* const recorded =
    "# translator-sim transcript: YORK TALK comms TRANSLATOR, device /dev/pts/3, seed 7\n"
    "    0.010000 DTE    7 \"access\\r\"\n"
    "    0.010100 DCE   20 \"\\n\\rACCESS ACCEPTED\\n\\r*\"\n"
    "    0.020000 DTE   13 \"list f02,s01\\r\"\n"
    "    0.020100 ---  fault list:silent:once on list\n"
    "    0.020100 DCE    0 \"\"\n"
    "    0.030000 DTE    3 \"abc\"\n"
    "    0.030100 ---  no carriage return within 512 bytes; discarded\n"
    "    0.040000 DTE   13 \"list f02,s01\\r\"\n"
    "    0.040100 DCE    3 \"\\n\\r*\"\n"
    "    0.050000 DTE    7 \"logoff\\r\"\n"
    "    0.060000 ---  standard input closed, exiting\n";

TEST(Replay, TheTranscriptGivesEachTelegramItsRecordedReply) {
    std::vector<RecordedExchange> exchanges;
    std::string error;
    ASSERT_TRUE(ParseTranscript(recorded, "t.log", exchanges, error)) << error;
    ASSERT_EQ(exchanges.size(), 4u);
    EXPECT_EQ(exchanges[0].telegram, "access\r");
    EXPECT_EQ(exchanges[0].reply, "\n\rACCESS ACCEPTED\n\r*");
    EXPECT_EQ(exchanges[0].line, 2);
    // A DCE line with count 0 and empty bytes gives an empty reply.
    EXPECT_EQ(exchanges[1].reply, "");  // silent
    EXPECT_EQ(exchanges[2].reply, "\n\r*");
    EXPECT_EQ(exchanges[3].telegram, "logoff\r");
    EXPECT_EQ(exchanges[3].reply, "");  // the run ended before a reply
}

TEST(Replay, ABrokenTranscriptIsRefusedWithLineAndReason) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each error is matched as a prefix, so text after the reason may vary. In the first case the
    // escaped reply decodes to 20 bytes while its count says 21.
    const Case cases[] = {
        {"    0.01 DTE    7 \"access\\r\"\n    0.02 DCE   21 \"\\n\\rACCESS ACCEPTED\\n\\r*\"\n",
         "t.log:2: the count 21 is not the number of bytes (20)"},
        {"    0.01 DTE    7 \"acc\\qss\\r\"\n", "t.log:1: a broken escape"},
        {"    0.01 DTE    7 access\n", "t.log:1: a DTE line is TIME DTE COUNT \"BYTES\""},
        {"# nothing\n", "t.log: no telegram recorded"},
    };
    for (const Case& c : cases) {
        std::vector<RecordedExchange> exchanges;
        std::string error;
        EXPECT_FALSE(ParseTranscript(c.text, "t.log", exchanges, error)) << c.text;
        // compare returns 0 only when error begins with the expected text.
        EXPECT_EQ(error.compare(0, std::string(c.error).size(), c.error), 0) << error;
    }
}

TEST(Replay, AMismatchIsAnsweredAsThePolicySays) {
    std::vector<RecordedExchange> exchanges;
    std::string error;
    ASSERT_TRUE(ParseTranscript(recorded, "t.log", exchanges, error)) << error;
    struct Case {
        MismatchPolicy policy;
        ReplayOutcome outcome;
        const char* reply;
        std::size_t nextAfter;  // where the replay stands after the mismatch
        const char* note;
    };
    // After "access" matches, next is 1. Under next, the mismatched telegram uses up exchange 1,
    // whose recorded reply is the empty silent one, so the reply is "" and next becomes 2. Under
    // silent and simulate, next stays at 1.
    const Case cases[] = {
        {MismatchPolicy::silent, ReplayOutcome::silent, "", 1, "; no answer"},
        {MismatchPolicy::next, ReplayOutcome::recorded, "", 2, "; answered with its reply"},
        {MismatchPolicy::simulate, ReplayOutcome::simulate, "", 1, "; answered by the simulator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MismatchPolicyName(c.policy));
        Replay replay{exchanges, 0, c.policy};
        ReplayAnswer answer = AnswerFromReplay(replay, "access\r");
        EXPECT_EQ(answer.outcome, ReplayOutcome::matched);
        EXPECT_EQ(answer.reply, "\n\rACCESS ACCEPTED\n\r*");
        EXPECT_TRUE(answer.note.empty());

        answer = AnswerFromReplay(replay, "list f02,s02\r");
        EXPECT_EQ(answer.outcome, c.outcome);
        EXPECT_EQ(answer.reply, c.reply);
        EXPECT_EQ(replay.next, c.nextAfter);
        // The note quotes both telegrams escaped and gives the transcript line of the expected
        // one.
        EXPECT_NE(answer.note.find("\"list f02,s02\\r\" does not match; expected \"list f02,s01\\r\" (line 4)"),
                  std::string::npos)
            << answer.note;
        // Each note ends with the suffix for its policy.
        EXPECT_EQ(answer.note.substr(answer.note.size() - std::string(c.note).size()), c.note);
    }

    // Past its end every telegram is a mismatch; "next" has nothing left to give.
    Replay replay{exchanges, exchanges.size(), MismatchPolicy::next};
    const ReplayAnswer answer = AnswerFromReplay(replay, "access\r");
    EXPECT_EQ(answer.outcome, ReplayOutcome::silent);
    EXPECT_NE(answer.note.find("the transcript has ended"), std::string::npos) << answer.note;
}

}  // namespace
}  // namespace translator_sim
