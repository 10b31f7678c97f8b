// A pseudo-terminal for the serial back end's tests: the driver opens the
// slave by its path as a serial device, the test plays the translator on the
// master side.
#pragma once

#include <cstdint>
#include <string>

#include "serial/serial_platform.h"

namespace vorev_test {

struct PtyPair {
    PtyPair();  // opens a master; check ok()
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master >= 0; }
    // Opens a second descriptor on the slave (without lock) to look at the
    // terminal's settings; do it before the driver opens the slave.
    bool OpenObserver();
    void CloseMaster();

    int master = -1;
    int observer = -1;
    std::string slavePath;
};

// Writes all of `bytes` to the master (blocking, bounded by a few seconds).
bool WriteMaster(const PtyPair& pty, const std::string& bytes);
// Reads from the master until `count` bytes arrived or `timeoutMs` passed.
std::string ReadMaster(const PtyPair& pty, std::size_t count, int timeoutMs);

// Reads up to `count` bytes from the driver's handle one ComRead of one byte
// at a time, as pages are read; stops at the first read that fails.
std::string ReadEachByte(vorev::PortHandle handle, std::size_t count);

// Open descriptors of this process.
int OpenDescriptorCount();

// Milliseconds on the steady clock, for loose timing checks.
std::int64_t SteadyMs();

}  // namespace vorev_test
