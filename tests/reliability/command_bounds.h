// The host commands that talk to the line, and how long each may take.
#pragma once

#include <cstdint>

namespace vorev_reliability {

enum class Command { kColdStart, kWarmStart, kEndLum, kCloseCom, kBlockRead, kWriteSetpoint, kWriteSwitch };

const char* CommandName(Command command);

// The longest the command may take on a station of translator `kind` (1: a
// TRANSLATOR XL, with its link exchanges) when
// every reply it reads takes a whole read time-out (`timeoutMs`), every
// discard of waiting input and every drain runs to its bound, and every
// fixed pause is kept.
std::int64_t WorstCaseMs(Command command, int kind, std::int64_t timeoutMs);

}  // namespace vorev_reliability
