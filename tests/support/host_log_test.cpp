// The test host's err as a benchmark uses it: lines counted and observed but
// not kept, and each call bracketed around everything err does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/host_log.h"

// Declared as the driver sees it; it resolves to the definition in host_log.cpp.
extern "C" int err(int level, const char* format, ...);

namespace {

using vorev_test::LogKeeping;

// Events from all three callbacks in call order, so a test checks both what each saw and how the
// calls interleave.
std::vector<std::string> g_events;

void RecordBracket(bool entering) { g_events.push_back(entering ? "enter" : "leave"); }
void RecordCheck(int level, const char* format) {
    g_events.push_back("check " + std::to_string(level) + " " + (format != nullptr ? format : "(null)"));
}
void RecordLine(int level, const char* text, int length) {
    g_events.push_back("line " + std::to_string(level) + " " + text + " " + std::to_string(length));
}

class HostLog : public ::testing::Test {
  protected:
    void SetUp() override {
        vorev_test::ClearLog();
        vorev_test::ClearLinesOfThisThread();
        g_events.clear();
    }
    // The settings are process-wide atomics, so each test restores the defaults to keep them from
    // leaking into later tests.
    void TearDown() override {
        vorev_test::BracketCalls(nullptr);
        vorev_test::CheckFormats(nullptr);
        vorev_test::ObserveLines(nullptr);
        vorev_test::KeepLog(LogKeeping::kEveryLine);
    }
};

TEST_F(HostLog, CountOnlyCountsAndShowsEachLineButKeepsNone) {
    vorev_test::KeepLog(LogKeeping::kCountOnly);
    vorev_test::ObserveLines(&RecordLine);
    const std::uint64_t before = vorev_test::LoggedLineCount();

    err(32, "VorEV: unit %d", 7);
    err(0, nullptr);

    EXPECT_EQ(vorev_test::LoggedLineCount() - before, 2u);
    // "VorEV: unit 7" is 13 characters long. The null format gives an empty text and length -1,
    // hence the two spaces before -1.
    EXPECT_EQ(g_events, (std::vector<std::string>{"line 32 VorEV: unit 7 13", "line 0  -1"}));
    EXPECT_EQ(vorev_test::CapturedSize(), 0u);
    EXPECT_EQ(vorev_test::RecentLinesOfThisThread(), "");

    // Back to keeping every line: the next one is kept again.
    vorev_test::KeepLog(LogKeeping::kEveryLine);
    err(32, "kept");
    EXPECT_EQ(vorev_test::CapturedTexts(), std::vector<std::string>{"kept"});
}

TEST_F(HostLog, BracketEnclosesTheCheckAndTheObserverWhateverIsKept) {
    for (const LogKeeping keeping :
         {LogKeeping::kEveryLine, LogKeeping::kRecentLinesPerThread, LogKeeping::kCountOnly}) {
        // Labels failures with the mode's enum value: 0 to 2, in declaration order.
        SCOPED_TRACE(static_cast<int>(keeping));
        g_events.clear();
        vorev_test::KeepLog(keeping);
        vorev_test::BracketCalls(&RecordBracket);
        vorev_test::CheckFormats(&RecordCheck);
        vorev_test::ObserveLines(&RecordLine);

        err(1, "first %s", "line");
        err(2, nullptr);
        // With the bracket cleared, the third call records only its check and its line, with no
        // enter or leave.
        vorev_test::BracketCalls(nullptr);
        err(3, "unbracketed");

        // "first line" has 10 characters and "unbracketed" 11. In every mode, the check comes
        // before the line, and both lie between enter and leave.
        EXPECT_EQ(g_events, (std::vector<std::string>{"enter", "check 1 first %s", "line 1 first line 10", "leave",
                                                      "enter", "check 2 (null)", "line 2  -1", "leave",
                                                      "check 3 unbracketed", "line 3 unbracketed 11"}));
    }
}

}  // namespace
