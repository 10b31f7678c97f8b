/*
 * Turns one operation's line counts into its line-time limits, using the same formulas that
 * LimitFormulaText prints for the report.
 */
#include "line_limit.h"

namespace vorev_line {
namespace {

constexpr double kLinkPauseSeconds = 0.250;
constexpr double kDrainSeconds = 0.040;
constexpr double kBitsPerByte = 10.0;

}  // namespace

LineLimit LimitFor(const LineCounts& counts, long baud) {
    // At 9600 baud a byte takes 10/9600 s, about 1.04 ms.
    const double byteTime = kBitsPerByte / static_cast<double>(baud);
    LineLimit limit{};
    // Two link telegrams and one write telegram give 2 x 0.25 + 0.04 = 0.54 s of waits.
    limit.waitSeconds = kLinkPauseSeconds * counts.linkTelegrams + kDrainSeconds * counts.writeTelegrams;
    limit.serialLineSeconds = (counts.bytesOut + counts.bytesIn) * byteTime + limit.waitSeconds;
    // Taking one byte off per reply gives the sum of (n - 1): replies of 20 and 430 bytes pace 448
    // bytes, about 0.467 s at 9600 baud.
    const double pacedSeconds = (counts.bytesIn - counts.replies) * byteTime;
    limit.benchLineSeconds = pacedSeconds + limit.waitSeconds;
    // Negative when the replies arrived faster than their pacing.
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
