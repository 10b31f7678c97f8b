/*
 * Turns the simulator's transcript into per-operation line counts and a time limit.
 * TranscriptReader keeps a byte offset into the file. Each NextOperation rereads from that offset,
 * parses complete records only, and advances the offset once every telegram has its reply (balance
 * at or below zero), retrying every 2 ms for up to 3 s. Skip advances the same way but stops
 * waiting without failing. LimitFor turns the counts into the serial-line and bench-line limits.
 */
#include "line_time.h"

#include <cstdio>
#include <cstring>

#include "measure.h"

namespace vorev_line {
namespace {

constexpr double kBalanceWaitSeconds = 3.0;
constexpr double kPollSeconds = 0.002;
constexpr double kLinkPauseSeconds = 0.250;
constexpr double kDrainSeconds = 0.040;
constexpr double kBitsPerByte = 10.0;

// One record: "   12.345678 DTE   13 \"list f02,s01\\r\"".
bool ParseRecord(const char* line, LineCounts* counts, int* balance, double* telegramAt) {
    double seconds = 0;
    char direction[4] = {};
    unsigned long bytes = 0;
    int consumed = 0;
    // %n records where the quoted text begins; a line with fewer than three fields is left
    // uncounted.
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
        // Each telegram raises the balance and each reply record lowers it. replySeconds adds the
        // span from the latest telegram to the next reply record; a second reply to the same
        // telegram adds nothing, because telegramAt is then -1.
        ++*balance;
        *telegramAt = seconds;
    } else if (std::strcmp(direction, "DCE") == 0) {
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
        // A last line without its newline is still being written, so end stops before it and the
        // next call reads it whole.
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
        // Zero telegrams means the operation has not reached the transcript yet, so the loop waits
        // instead of returning empty counts.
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
        if (balance <= 0 || WallSeconds() >= giveUp) break;
        SleepSeconds(kPollSeconds);
    }
    offset_ = end;
    return true;
}

LineLimit LimitFor(const LineCounts& counts, long baud) {
    const double byteTime = kBitsPerByte / static_cast<double>(baud);
    LineLimit limit{};
    limit.waitSeconds = kLinkPauseSeconds * counts.linkTelegrams + kDrainSeconds * counts.writeTelegrams;
    limit.serialLineSeconds = (counts.bytesOut + counts.bytesIn) * byteTime + limit.waitSeconds;
    // At 9600 baud T is 10/9600, about 1.04 ms. One reply of 97 bytes gives 96 x T, about 100 ms,
    // because the first byte of each reply is on the line at once.
    const double pacedSeconds = (counts.bytesIn - counts.replies) * byteTime;
    limit.benchLineSeconds = pacedSeconds + limit.waitSeconds;
    // Positive when the replies took longer than their pacing.
    limit.simulatorLateSeconds = counts.replySeconds - pacedSeconds;
    return limit;
}

const char* LimitFormulaText() {
    return "line-time limit: a byte is 10 bit times, T = 10/baud s. Prescribed waits W: 250 ms after each\n"
           "answered \"open link\"/\"close link\", 40 ms drain after each write telegram (a purge adds 50 ms only\n"
           "when input waits, which these exchanges never leave). Bytes are counted from the simulator's\n"
           "transcript, per operation.\n"
           "  serial line L_serial = (bytes out + bytes in) x T + W   (what an RS-232 line needs)\n"
           "  bench line  L_bench  = sum over replies (n - 1) x T + W (the pty passes the driver's bytes at\n"
           "              once; the simulator starts each reply at once and paces its bytes one per T)\n"
           "  ratio = measured wall time / L_bench; the target is judged on it.\n";
}

}  // namespace vorev_line
