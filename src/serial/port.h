// Serial port access: the only layer that touches the device. It keeps no
// state (the handle lives in StationContext.port), never logs, and reports by
// small codes that its callers turn into log lines and host results.
#pragma once

#include <cstdint>

#include "serial/serial_platform.h"
#include "vorev/lum.h"

namespace vorev {

// Largest single ComRead request.
constexpr std::int32_t kComMaxRead = 65535;

// Opens and configures the device of `settings`; 0 when it cannot.
PortHandle OpenPort(const PortSettings& settings);

// How the calling thread's last ComOpen (or OpenPort) failed: its code and
// the operating system's error of the call that failed (errno on Linux,
// GetLastError on Windows), 0 where no system call failed (a name that fits
// no device path, a setting the device did not take, no free handle). After
// a successful open, or before any, {kComOk, 0}. Stations may run on
// different threads: each sees only its own.
struct OpenFailure {
    std::int32_t code;
    std::uint32_t osError;
};
OpenFailure LastOpenFailure();

std::int32_t ComOpen(const char* name, std::uint16_t baud, std::uint16_t dataBits, std::uint16_t stopBits,
                     std::uint16_t parity, std::uint16_t handshake, PortHandle* handle);
std::int32_t ComClose(PortHandle handle);

// Sets the read time-out in 10 ms units; returns the previous one in 10 ms
// units, or 0 on failure. A time-out of 0 does not wait: a read then takes
// what has already arrived.
std::int32_t ComSetReadTimeout(PortHandle handle, std::int32_t units);

// Discards waiting input, for at most 500 ms on a line that never falls
// quiet: 0, or 1 when the last discard read failed.
std::int32_t ComPurge(PortHandle handle);

std::int32_t ComWrite(PortHandle handle, const void* bytes, std::int32_t count, std::int32_t* written);

// Reads exactly `count` bytes (at most kComMaxRead) into `buffer`, or fails
// after a whole read time-out in which no byte arrived. The buffer is not
// terminated; on failure *received tells how many bytes stand at its start.
std::int32_t ComRead(PortHandle handle, void* buffer, std::int32_t count, std::int32_t* received);

// The protocol's fixed pauses.
void Pause(std::uint32_t ms);

// Milliseconds on the platform's monotonic clock (in unit tests, the scripted
// line's virtual clock).
std::uint64_t NowMs();

}  // namespace vorev
