#include "command_bounds.h"

namespace vorev_reliability {

const char* CommandName(Command command) {
    switch (command) {
        case Command::kColdStart: return "ColdStart";
        case Command::kWarmStart: return "WarmStart";
        case Command::kEndLum: return "EndLum";
        case Command::kCloseCom: return "CloseCom";
        case Command::kBlockRead: return "BlockRead";
        case Command::kWriteSetpoint: return "SingleWrite(setpoint)";
        case Command::kWriteSwitch: return "SingleWrite(switch)";
    }
    return "?";
}

namespace {

// Bounds of the driver's waits that do not depend on the read time-out.
constexpr std::int64_t kPurgeMs = 500 + 50;  // its bound, and the 50 ms read under way
constexpr std::int64_t kDrainMs = 5000;
constexpr std::int64_t kLinkPauseMs = 250;
constexpr std::int64_t kStationPauseMs = 3000;
constexpr int kAttempts = 3;
constexpr int kPages = 5;

}  // namespace

std::int64_t WorstCaseMs(Command command, int kind, std::int64_t timeoutMs) {
    const bool xl = kind == 1;
    const std::int64_t exchange = kPurgeMs + timeoutMs;  // a telegram and its reply
    const std::int64_t closeLink = exchange + kPurgeMs + kLinkPauseMs;
    const std::int64_t logon = (xl ? 2 : 1) * exchange;
    const std::int64_t openLink = xl ? 2 * exchange + kLinkPauseMs : 0;
    const std::int64_t closeCom = exchange + kDrainMs;
    // After a failed exchange the line must stay quiet for twice the read
    // time-out: a drain's bound and one such quiet period.
    const std::int64_t lateReplyWait = kDrainMs + 2 * timeoutMs;
    switch (command) {
        case Command::kColdStart: return closeLink + kStationPauseMs + kPurgeMs + kStationPauseMs;
        case Command::kWarmStart: return kPurgeMs + closeLink + kStationPauseMs + kPurgeMs + kStationPauseMs;
        case Command::kEndLum: return closeLink + kStationPauseMs + kPurgeMs + closeCom;
        case Command::kCloseCom: return closeCom;
        // Each failed attempt is waited out, and each retry waits out the
        // answer to its list telegram before page 1.
        case Command::kBlockRead:
            return logon + openLink + kAttempts * (1 + kPages) * exchange + (2 * kAttempts - 1) * lateReplyWait;
        case Command::kWriteSetpoint:
            return logon + (xl ? closeLink : 0) + openLink +
                   kAttempts * (exchange + kDrainMs + (xl ? closeLink : 0) + lateReplyWait);
        case Command::kWriteSwitch:
            return logon + (xl ? closeLink : 0) + openLink + kAttempts * (exchange + kDrainMs + lateReplyWait);
    }
    return 0;
}

}  // namespace vorev_reliability
