// The line's own floor: the least CPU a reader spends on a block read when
// it returns each reply the moment its last byte is in. It is the driver's
// exchanges done by hand on the raw device (the same telegrams, input
// discarded before each), with one poll and one read of everything waiting
// per wake-up, and nothing else: no log, no decoding, no per-byte work.
// Where the line delivers its bytes one at a time, every byte still costs a
// wake-up, and that cost bounds every reader, the driver and the baseline
// alike.
#pragma once

#include <string>
#include <vector>

namespace vorev_line {

struct FloorRead {
    double wallSeconds;
    double cpuSeconds;
    unsigned long bytesIn;
    unsigned long polls;  // each returns with at least one new byte
    unsigned long waits;  // voluntary context switches
};

// Logs on ("access") and makes `reads` block reads of unit 1; empty when the
// device cannot be opened or a reply does not come.
std::vector<FloorRead> ReadAtFloor(const std::string& device, long baud, int reads);

}  // namespace vorev_line
