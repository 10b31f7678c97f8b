// Win32 back end of the serial layer: synchronous (non-overlapped) I/O on a
// comm device opened for exclusive use. Every Win32 call of the serial layer
// lives in this file.
//
// Reads go through a read-ahead buffer per comm device (serial/read_ahead.h):
// the count of bytes in the driver's queue comes from ClearCommError, and one
// ReadFile takes what is waiting, bounded by the buffer; bytes gather while
// the line delivers as on every platform. The device's time-outs stay as the
// serial layer sets them, so a wait for input is a ReadFile of one byte,
// which the read time-out bounds. The buffers live in a fixed table found by
// the handle value; a device opened while every entry is taken, and the null
// device, read with one ReadFile per request instead.
#include "base/windows_api.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/clock.h"
#include "serial/dcb_settings.h"
#include "serial/read_ahead.h"
#include "serial/serial_platform.h"

namespace vorev {
namespace {

// StationContext.port holds the handle value itself: a 32-bit target only.
static_assert(sizeof(HANDLE) == sizeof(PortHandle), "a HANDLE fits the 32-bit port word");

constexpr DWORD kQueueBytes = 1200;
constexpr std::size_t kMaxReadAheads = 512;
// A ReadFile that waits for one byte may end this long after the read's
// deadline; a wait that would end later looks at the queue every millisecond.
constexpr std::uint64_t kWaitSlackNs = 2u * kNsPerMs;

// The handle is 0 while the entry is free. A handle is used by one operation
// at a time, so only claiming and releasing need to be atomic.
struct ReadAheadEntry {
    std::atomic<PortHandle> handle;
    std::uint64_t byteTimeNs;
    ReadAhead ahead;
};

ReadAheadEntry g_readAheads[kMaxReadAheads];

// Entries are looked for from a place that the handle value gives (handles
// are multiples of 4), so that a read usually finds its entry at the first.
std::size_t FirstEntryFor(PortHandle handle) { return (handle >> 2) % kMaxReadAheads; }

void ClaimReadAhead(PortHandle handle, std::uint16_t baud) {
    const std::size_t first = FirstEntryFor(handle);
    for (std::size_t i = 0; i < kMaxReadAheads; ++i) {
        ReadAheadEntry& entry = g_readAheads[(first + i) % kMaxReadAheads];
        PortHandle expected = 0;
        if (!entry.handle.compare_exchange_strong(expected, handle)) continue;
        entry.byteTimeNs = ByteTimeNs(baud);
        entry.ahead = ReadAhead{};
        return;
    }
}

ReadAheadEntry* FindReadAhead(PortHandle handle) {
    const std::size_t first = FirstEntryFor(handle);
    for (std::size_t i = 0; i < kMaxReadAheads; ++i) {
        ReadAheadEntry& entry = g_readAheads[(first + i) % kMaxReadAheads];
        if (entry.handle.load(std::memory_order_acquire) == handle) return &entry;
    }
    return nullptr;
}

void ReleaseReadAhead(PortHandle handle) {
    ReadAheadEntry* entry = FindReadAhead(handle);
    if (entry == nullptr) return;
    entry->ahead.start = entry->ahead.end = 0;
    entry->handle.store(0, std::memory_order_release);
}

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
    ClaimReadAhead(*handle, line.baud);
    return kComOk;
}

bool Close(PortHandle handle) {
    ReleaseReadAhead(handle);
    return CloseHandle(ToHandle(handle)) != FALSE;
}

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

bool QueuedBytes(HANDLE device, std::uint32_t* count) {
    DWORD errors = 0;
    COMSTAT status;
    std::memset(&status, 0, sizeof status);
    if (!ClearCommError(device, &errors, &status)) return false;
    *count = status.cbInQue;
    return true;
}

bool InputWaiting(PortHandle handle, std::uint32_t* count) {
    if (!QueuedBytes(ToHandle(handle), count)) return false;
    const ReadAheadEntry* entry = FindReadAhead(handle);
    if (entry != nullptr) *count += Buffered(entry->ahead);
    return true;
}

// A comm device as the read path sees it: its handle and its read time-out.
struct CommLine {
    HANDLE device;
    std::uint32_t readTimeoutMs;
};

bool LineWaiting(void* line, std::uint32_t* count) { return QueuedBytes(static_cast<CommLine*>(line)->device, count); }

// Asked for no more than the queue holds, so the ReadFile returns at once.
bool LineReadWaiting(void* line, std::uint8_t* into, std::uint32_t room, std::uint32_t* got) {
    DWORD read = 0;
    const BOOL ok = ReadFile(static_cast<CommLine*>(line)->device, into, room, &read, nullptr);
    *got = ok ? read : 0;
    return ok != FALSE;
}

Arrival LineAwaitInput(void* line, std::uint64_t deadlineNs, std::uint8_t* into, std::uint32_t* took) {
    const CommLine& comm = *static_cast<CommLine*>(line);
    const std::uint64_t now = MonotonicNs();
    if (now < deadlineNs && DeadlineAfterMs(now, comm.readTimeoutMs) <= deadlineNs + kWaitSlackNs) {
        DWORD read = 0;
        if (!ReadFile(comm.device, into, 1, &read, nullptr)) return Arrival::kFailed;
        if (read == 0) return Arrival::kTimedOut;
        *took = 1;
        return Arrival::kInput;
    }
    // The read time-out would outlast the deadline (a read that has already
    // waited for part of its bytes): the queue is looked at instead.
    for (;;) {
        std::uint32_t queued = 0;
        if (!QueuedBytes(comm.device, &queued)) return Arrival::kFailed;
        if (queued > 0) return Arrival::kInput;
        if (MonotonicNs() >= deadlineNs) return Arrival::kTimedOut;
        Sleep(1);
    }
}

constexpr LinePrimitives kCommLine{LineWaiting, LineReadWaiting, LineAwaitInput, SleepUntilNs, MonotonicNs};

bool ReadOnce(PortHandle handle, std::uint8_t* buffer, std::uint16_t count, std::uint32_t* got) {
    *got = 0;
    const HANDLE device = ToHandle(handle);  // NOLINT(misc-misplaced-const): see Open
    ReadAheadEntry* entry = FindReadAhead(handle);
    if (entry == nullptr) {
        DWORD read = 0;
        const BOOL ok = ReadFile(device, buffer, count, &read, nullptr);
        *got = ok ? read : 0;
        return ok != FALSE;
    }
    ReadAhead& ahead = entry->ahead;
    if (Buffered(ahead) >= count) {
        *got = TakeBuffered(ahead, buffer, count);
        return true;
    }
    CommLine line{device, 0};
    if (!GetReadTimeoutMs(handle, &line.readTimeoutMs)) {
        *got = TakeBuffered(ahead, buffer, count);
        return *got > 0;
    }
    const LineAccess access{&kCommLine, &line, entry->byteTimeNs};
    return ReadThroughAhead(ahead, access, buffer, count, DeadlineAfterMs(MonotonicNs(), line.readTimeoutMs), got);
}

bool Write(PortHandle handle, const std::uint8_t* bytes, std::uint32_t count, std::uint32_t* written) {
    ReadAheadEntry* entry = FindReadAhead(handle);
    if (entry != nullptr) NoteWrite(entry->ahead);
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
