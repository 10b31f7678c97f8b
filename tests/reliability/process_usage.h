// What the test process holds: open descriptors and resident memory.
#pragma once

#include <cstdint>
#include <string>

namespace vorev_reliability {

// Entries of /proc/self/fd (the directory stream's own descriptor excluded);
// -1 when it cannot be read.
int OpenDescriptorCount();

// The descriptors as "fd -> target" lines, for messages.
std::string OpenDescriptorList();

// Resident set size in KiB, from /proc/self/statm; -1 when it cannot be read.
long ResidentKib();

}  // namespace vorev_reliability
