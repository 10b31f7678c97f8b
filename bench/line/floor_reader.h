// The line's own floor: the least CPU a reader spends on a block read when
// it returns each reply the moment its last byte is in. It makes the
// driver's exchanges by hand on the raw device (the same telegrams, input
// discarded before each), with one poll and one read of everything waiting
// per wake-up, and nothing else: no log, no decoding, no per-byte work.
// Where the line delivers its bytes one at a time, every byte still costs a
// wake-up, and that cost bounds every reader, the driver and the baseline
// alike.
#pragma once

#include <string>

#include "measure.h"

namespace vorev_line {

class FloorReader {
  public:
    FloorReader() = default;
    ~FloorReader();
    FloorReader(const FloorReader&) = delete;
    FloorReader& operator=(const FloorReader&) = delete;

    // Opens the device raw at `baud` and logs on: "access" on a YORK TALK
    // translator (kind 0); on an XL (kind 1) "logon", the password and the
    // link to chiller 01.
    bool Open(const std::string& device, long baud, int kind = 0);
    // One block read of unit 1.
    ReadSample Read();

  private:
    int fd_ = -1;
};

}  // namespace vorev_line
