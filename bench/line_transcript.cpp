/*
 * Splits the simulator's transcript into operations. TranscriptReader keeps a byte offset, and
 * each call re-reads the file from there, parsing only complete records. While parsing it keeps a
 * balance of telegrams minus replies. NextOperation polls every 2 ms, for up to 3 s, until the
 * records hold at least one telegram and every telegram has its reply, then moves the offset past
 * them. Skip moves past whatever balances, or past whatever is there when the wait runs out.
 */
#include "line_transcript.h"

#include <cstdio>
#include <cstring>

#include "line_clock.h"

namespace vorev_line {
namespace {

constexpr double kBalanceWaitSeconds = 3.0;
constexpr double kPollSeconds = 0.002;

// One record: "   12.345678 DTE   13 \"list f02,s01\\r\"".
bool ParseRecord(const char* line, LineCounts* counts, int* balance, double* telegramAt) {
    double seconds = 0;
    char direction[4] = {};
    unsigned long bytes = 0;
    int consumed = 0;
    // %n gives the offset where the quoted text starts; a record with fewer than three fields is
    // not counted.
    if (std::sscanf(line, "%lf %3s %lu %n", &seconds, direction, &bytes, &consumed) < 3) return false;
    const char* text = line + consumed;
    if (*text == '"') ++text;
    if (std::strcmp(direction, "DTE") == 0) {
        ++counts->telegrams;
        counts->bytesOut += static_cast<std::uint32_t>(bytes);
        if (std::strncmp(text, "open link", 9) == 0 || std::strncmp(text, "close link", 10) == 0) {
            ++counts->linkTelegrams;
        }
        if (std::strncmp(text, "f01", 3) == 0) ++counts->writeTelegrams;
        ++*balance;
        *telegramAt = seconds;
    } else if (std::strcmp(direction, "DCE") == 0) {
        // Reply time runs from the latest telegram to the first reply after it; further replies
        // with no new telegram add nothing.
        if (*telegramAt >= 0) counts->replySeconds += seconds - *telegramAt;
        *telegramAt = -1;
        if (bytes > 0) ++counts->replies;
        counts->bytesIn += static_cast<std::uint32_t>(bytes);
        --*balance;
    }
    return true;
}

// Counts the complete records from `offset` on; *end is the offset after the
// last complete line.
bool CountFrom(const std::string& path, long offset, LineCounts* counts, int* balance, long* end) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return false;
    *counts = LineCounts{};
    *balance = 0;
    *end = offset;
    bool ok = std::fseek(file, offset, SEEK_SET) == 0;
    char line[8192];
    double telegramAt = -1;
    while (ok && std::fgets(line, sizeof line, file) != nullptr) {
        const std::size_t length = std::strlen(line);
        // A line without its newline is left for the next poll, and end stops before it.
        if (length == 0 || line[length - 1] != '\n') break;  // still being written
        *end += static_cast<long>(length);
        if (line[0] != '#') ParseRecord(line, counts, balance, &telegramAt);
    }
    std::fclose(file);
    return ok;
}

}  // namespace

bool TranscriptReader::NextOperation(LineCounts* counts) {
    const double giveUp = WallSeconds() + kBalanceWaitSeconds;
    for (;;) {
        int balance = 0;
        long end = offset_;
        if (!CountFrom(path_, offset_, counts, &balance, &end)) return false;
        // Requiring a telegram keeps an empty or reply-only stretch from counting as an operation.
        if (balance <= 0 && counts->telegrams > 0) {
            offset_ = end;
            return true;
        }
        if (WallSeconds() >= giveUp) return false;
        SleepSeconds(kPollSeconds);
    }
}

bool TranscriptReader::Skip() {
    LineCounts counts;
    int balance = 0;
    long end = offset_;
    const double giveUp = WallSeconds() + kBalanceWaitSeconds;
    for (;;) {
        if (!CountFrom(path_, offset_, &counts, &balance, &end)) return false;
        // Unlike NextOperation, running out of time still advances the offset.
        if (balance <= 0 || WallSeconds() >= giveUp) break;
        SleepSeconds(kPollSeconds);
    }
    offset_ = end;
    return true;
}

}  // namespace vorev_line
