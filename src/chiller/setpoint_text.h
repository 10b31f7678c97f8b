// The five characters a setpoint telegram carries for its value.
#pragma once

namespace vorev {

constexpr int kSetpointTextLength = 5;

// Writes the value's text into `text` (exactly five characters, no
// terminator): the shortest decimal text that reads back as the same 32-bit
// float, in fixed notation padded with zeros to six decimals, cut (never
// rounded) to five characters. 45.1 gives 45.10, 999.99 gives 999.9, 7 gives
// 7.000. False, with `text` untouched, for a value the five characters cannot
// carry faithfully: NaN, infinities, and values whose text before the point
// needs more than five characters (100000 and above, -10000 and below).
bool FormatSetpoint(float value, char (&text)[kSetpointTextLength]);

}  // namespace vorev
