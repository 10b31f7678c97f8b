// The operations one platform back end provides for a serial device. The
// serial layer (port.cpp) builds every Com* operation on these; nothing above
// the serial layer reaches them. Each back end (port_posix.cpp,
// port_win32.cpp) defines NativePlatform(); unit tests swap in a scripted line
// with a virtual clock through UsePlatform, which only code linked against the
// driver's internal library can call.
#pragma once

#include <cstdint>

namespace vorev {

// Result codes of the serial layer; a back end's open answers with the first
// four.
enum ComResult : std::int32_t {
    kComOk = 0,
    kComOpenFailed = 1,      // cannot open, time-outs cannot be set; ComPurge: last read failed
    kComShortWrite = 2,      // fewer bytes written than asked
    kComGetStateFailed = 4,  // configuration cannot be read
    kComSetStateFailed = 5,  // configuration cannot be applied
    kComIoFailed = 7,        // read, write or close failed, or a read yielded no byte
};

// A 32-bit device handle; 0 means no device.
using PortHandle = std::uint32_t;

struct LineSettings {
    std::uint16_t baud;
    std::uint16_t dataBits;
    std::uint16_t stopBits;
    std::uint16_t parity;
    std::uint16_t handshake;
};

// The device name of the null device on every platform: writes succeed,
// reads get nothing.
constexpr char kNullDeviceName[] = "NUL";

// The read time-out a device has from its open until one is set.
constexpr std::uint32_t kOpenReadTimeoutMs = 1000;

struct SerialPlatform {
    // Opens the named device for exclusive use and configures it (raw 8-bit
    // line from `line`, read time-out kOpenReadTimeoutMs). kNullDeviceName is
    // the null device, opened but not configured. Returns kComOk with a
    // non-zero *handle, or kComOpenFailed (cannot open, or time-outs cannot
    // be set), kComGetStateFailed or kComSetStateFailed, with nothing left
    // open.
    std::int32_t (*open)(const char* name, const LineSettings& line, PortHandle* handle);
    bool (*close)(PortHandle handle);
    bool (*getReadTimeoutMs)(PortHandle handle, std::uint32_t* ms);
    // 0 ms means: a read takes what has arrived and returns at once.
    bool (*setReadTimeoutMs)(PortHandle handle, std::uint32_t ms);
    // Bytes received and waiting to be read.
    bool (*inputWaiting)(PortHandle handle, std::uint32_t* count);
    // One platform read: returns as soon as `count` bytes have arrived, or
    // when the read time-out, counted from the start of this read, has run
    // out; *got tells how many arrived. False when the read itself failed
    // (including a vanished device).
    bool (*readOnce)(PortHandle handle, std::uint8_t* buffer, std::uint16_t count, std::uint32_t* got);
    // Writes without time-out; *written tells how many bytes went out.
    bool (*write)(PortHandle handle, const std::uint8_t* bytes, std::uint32_t count, std::uint32_t* written);
    // The fixed pauses of the protocol.
    void (*pause)(std::uint32_t ms);
    // Milliseconds on a monotonic clock.
    std::uint64_t (*nowMs)();
};

const SerialPlatform& NativePlatform();

// A back end's open calls this where a system call fails, with that call's
// error (errno, GetLastError) taken before anything else can change it. The
// serial layer keeps it for the calling thread with the open's code (see
// LastOpenFailure in port.h).
void NoteOpenOsError(std::uint32_t osError);

// The platform in force: the native one unless a test installed another.
const SerialPlatform& ActivePlatform();

// Test seam: installs `platform` (nullptr restores the native one).
void UsePlatform(const SerialPlatform* platform);

}  // namespace vorev
