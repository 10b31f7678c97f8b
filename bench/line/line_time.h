// Line time of one operation: what went over the line, counted from the
// simulator's transcript (the telegrams the driver sent, DTE, and the
// replies, DCE), and the least time the line and the protocol allow for it.
//
// A byte costs 10 bit times (start, 8 data, stop): T = 10 / baud seconds.
// Prescribed waits: each answered "open link" or "close link" is followed by
// a 250 ms pause, each write telegram by a drain that ends after 40 ms of
// quiet (a purge that finds input waiting would add 50 ms; none does in
// these exchanges, whose replies end where the driver stops reading).
//
//   serial line:  (bytes out + bytes in) x T + waits
//   bench line:   sum over replies of (reply bytes - 1) x T + waits
//
// The bench line is a pseudo-terminal: it passes the driver's telegrams at
// once (no pacing in that direction), and the simulator puts the first byte
// of a reply on it as soon as the telegram is in, then one byte every T, so
// the last byte of an n-byte reply is there (n - 1) x T after the telegram.
// The driver's own time is judged against the bench line's limit.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace vorev_line {

struct LineCounts {
    std::uint32_t telegrams = 0;       // DTE records
    std::uint32_t bytesOut = 0;        // driver to translator
    std::uint32_t replies = 0;         // DCE records with at least one byte
    std::uint32_t bytesIn = 0;         // translator to driver
    std::uint32_t linkTelegrams = 0;   // "open link" and "close link": each answered one is followed by a pause
    std::uint32_t writeTelegrams = 0;  // "f01...": each is followed by a drain
    // From each telegram's record to its reply's, which the simulator makes
    // when the reply's last byte is on the line: how long the replies took.
    double replySeconds = 0;
};

class TranscriptReader {
  public:
    explicit TranscriptReader(std::string path) : path_(std::move(path)) {}

    // Counts the records written since the last call (or since Skip), once
    // every telegram among them has its reply recorded (bounded wait).
    // False when the transcript cannot be read or stays unbalanced.
    bool NextOperation(LineCounts* counts);
    // Passes over everything recorded so far.
    bool Skip();

  private:
    std::string path_;
    long offset_ = 0;
};

struct LineLimit {
    double waitSeconds;
    double serialLineSeconds;
    double benchLineSeconds;
    // How much later than its pacing the simulator finished its replies
    // (a loaded machine delays it): part of the wall time that is not the
    // driver's.
    double simulatorLateSeconds;
};

LineLimit LimitFor(const LineCounts& counts, long baud);

// The formula at the head of this file, for the report.
const char* LimitFormulaText();

}  // namespace vorev_line
