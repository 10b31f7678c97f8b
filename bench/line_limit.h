// The line-time limit of one operation: the least time the line and the
// protocol allow it, from the bytes that went over the line.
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

#include "line_transcript.h"

namespace vorev_line {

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

// The formula above, for the report.
const char* LimitFormulaText();

}  // namespace vorev_line
