// CPU per block read of three readers side by side on the same line: the
// driver, the pyserial baseline client and the line's floor (a bare reader).
// They take turns, one block read each per round, so that each round's
// figures are taken under the same conditions on the machine; the ratios are
// taken per round.
#pragma once

#include "line_options.h"

namespace vorev_line {

// Reports the figures; false when a reader could not run.
bool CompareReaders(const Options& options);

}  // namespace vorev_line
