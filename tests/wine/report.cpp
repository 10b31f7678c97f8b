/*
 * Prints one verdict line per check and counts passes and failures. Every Pass, Fail and Skip ends
 * by calling Begin, so the next check's log starts where this one's output stopped. A failure also
 * prints the driver log lines captured since that mark, each with its level. Finish turns the two
 * counts into the exit code.
 */
#include "report.h"

#include <cstdio>

#include "support/host_log.h"

namespace wine_checks {
namespace {

// Enough of the log to see the exchange that went wrong; the earliest lines
// of a long check are left out.
constexpr std::size_t kLogLinesShown = 80;

}  // namespace

void Report::Begin() { logMark_ = vorev_test::CapturedSize(); }

void Report::Pass(const std::string& name) {
    ++passed_;
    std::printf("PASS %s\n", name.c_str());
    std::fflush(stdout);
    Begin();
}

void Report::Fail(const std::string& name, const std::string& detail) {
    ++failed_;
    // Details are lists of "problem; " items.
    std::string text = detail;
    while (!text.empty() && (text.back() == ' ' || text.back() == ';')) text.pop_back();
    std::printf("FAIL %s: %s\n", name.c_str(), text.c_str());
    const std::size_t end = vorev_test::CapturedSize();
    std::size_t from = logMark_;
    if (end - from > kLogLinesShown) {
        std::printf("  (%zu earlier log lines left out)\n", end - kLogLinesShown - from);
        from = end - kLogLinesShown;
    }
    for (const vorev_test::LogEntry& line : vorev_test::CapturedLog(from)) {
        std::printf("  [%d] %s\n", line.level, line.text.c_str());
    }
    std::fflush(stdout);
    Begin();
}

void Report::Skip(const std::string& name, const std::string& reason) {
    std::printf("SKIP %s: %s\n", name.c_str(), reason.c_str());
    std::fflush(stdout);
    Begin();
}

void Report::Verdict(const std::string& name, const std::string& detail) {
    if (detail.empty()) {
        Pass(name);
    } else {
        Fail(name, detail);
    }
}

int Report::Finish() const {
    std::printf("%d passed, %d failed\n", passed_, failed_);
    std::fflush(stdout);
    // A run with no passes fails too, even when nothing failed.
    return failed_ == 0 && passed_ > 0 ? 0 : 1;
}

}  // namespace wine_checks
