// Win32 back end of the serial layer: synchronous (non-overlapped) I/O on a
// comm device opened for exclusive use. Every Win32 call of the serial layer
// lives in this file.
#include "base/windows_api.h"

#include <cstdint>
#include <cstring>

#include "base/clock.h"
#include "serial/dcb_settings.h"
#include "serial/serial_platform.h"

namespace vorev {
namespace {

// StationContext.port holds the handle value itself: a 32-bit target only.
static_assert(sizeof(HANDLE) == sizeof(PortHandle), "a HANDLE fits the 32-bit port word");

constexpr DWORD kQueueBytes = 1200;

// The port word is all the context has room for, so the handle must make the
// round trip through an integer.
HANDLE ToHandle(PortHandle handle) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(handle));  // NOLINT(performance-no-int-to-ptr)
}

PortHandle FromHandle(HANDLE handle) { return static_cast<PortHandle>(reinterpret_cast<std::uintptr_t>(handle)); }

// Keeps GetLastError as the error of the open's failed system call; returns
// `code`.
std::int32_t FailedWithLastError(std::int32_t code) {
    NoteOpenOsError(GetLastError());
    return code;
}

// The system call before this one failed: its error is kept, then the device
// is closed.
std::int32_t CloseWith(HANDLE device, std::int32_t code, PortHandle* handle) {
    NoteOpenOsError(GetLastError());
    CloseHandle(device);
    *handle = 0;
    return code;
}

std::int32_t Open(const char* name, const LineSettings& line, PortHandle* handle) {
    *handle = 0;
    // A const handle value, as meant: HANDLE is opaque and never dereferenced.
    // NOLINTNEXTLINE(misc-misplaced-const)
    const HANDLE device =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // 0 stands for "no device" in the port word; the system never hands it out.
    if (device == INVALID_HANDLE_VALUE || device == nullptr) return FailedWithLastError(kComOpenFailed);
    *handle = FromHandle(device);

    // The null device is opened but never configured.
    if (std::strcmp(name, kNullDeviceName) == 0) return kComOk;

    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof(DCB);
    if (!GetCommState(device, &dcb)) return CloseWith(device, kComGetStateFailed, handle);

    COMMTIMEOUTS timeouts;
    std::memset(&timeouts, 0, sizeof timeouts);
    timeouts.ReadTotalTimeoutConstant = kOpenReadTimeoutMs;
    if (!SetCommTimeouts(device, &timeouts)) return CloseWith(device, kComOpenFailed, handle);

    ApplyLineSettings(dcb, line);
    if (!SetCommState(device, &dcb)) return CloseWith(device, kComSetStateFailed, handle);

    SetupComm(device, kQueueBytes, kQueueBytes);  // a request only; its outcome does not matter
    return kComOk;
}

bool Close(PortHandle handle) { return CloseHandle(ToHandle(handle)) != FALSE; }

// The null device has no time-outs: both calls fail on it (ComSetReadTimeout
// then reports 0, nothing to restore), and its reads return at once anyway.
bool GetReadTimeoutMs(PortHandle handle, std::uint32_t* ms) {
    COMMTIMEOUTS timeouts;
    if (!GetCommTimeouts(ToHandle(handle), &timeouts)) return false;
    // In the no-wait state (interval MAXDWORD, totals 0) this reads 0 as well.
    *ms = timeouts.ReadTotalTimeoutConstant;
    return true;
}

bool SetReadTimeoutMs(PortHandle handle, std::uint32_t ms) {
    const HANDLE device = ToHandle(handle);  // NOLINT(misc-misplaced-const): see Open
    COMMTIMEOUTS timeouts;
    if (!GetCommTimeouts(device, &timeouts)) return false;
    if (ms == 0) {
        // With every read term 0 Windows applies no time-out at all and a read
        // waits until its count is complete. An interval of MAXDWORD with both
        // totals 0 instead returns at once with whatever has arrived.
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = 0;
        timeouts.ReadTotalTimeoutConstant = 0;
    } else {
        timeouts.ReadIntervalTimeout = 0;
        timeouts.ReadTotalTimeoutConstant = ms;
    }
    return SetCommTimeouts(device, &timeouts) != FALSE;
}

bool InputWaiting(PortHandle handle, std::uint32_t* count) {
    DWORD errors = 0;
    COMSTAT status;
    std::memset(&status, 0, sizeof status);
    if (!ClearCommError(ToHandle(handle), &errors, &status)) return false;
    *count = status.cbInQue;
    return true;
}

bool ReadOnce(PortHandle handle, std::uint8_t* buffer, std::uint16_t count, std::uint32_t* got) {
    DWORD read = 0;
    const BOOL ok = ReadFile(ToHandle(handle), buffer, count, &read, nullptr);
    *got = ok ? read : 0;
    return ok != FALSE;
}

bool Write(PortHandle handle, const std::uint8_t* bytes, std::uint32_t count, std::uint32_t* written) {
    DWORD done = 0;
    const BOOL ok = WriteFile(ToHandle(handle), bytes, count, &done, nullptr);
    *written = ok ? done : 0;
    return ok != FALSE;
}

constexpr SerialPlatform kWin32{Open,     Close, GetReadTimeoutMs, SetReadTimeoutMs, InputWaiting,
                                ReadOnce, Write, SleepMs,          MonotonicMs};

}  // namespace

const SerialPlatform& NativePlatform() { return kWin32; }

}  // namespace vorev
