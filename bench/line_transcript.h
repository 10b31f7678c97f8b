// What went over the line, from the simulator's transcript: the telegrams
// the driver sent (DTE) and the replies (DCE), counted per operation.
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

}  // namespace vorev_line
