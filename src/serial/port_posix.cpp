// The serial back end on Linux: termios for the line, modem-control ioctls for
// DTR and RTS, poll against CLOCK_MONOTONIC deadlines for read time-outs.
//
// Open devices live in a fixed table of slots guarded by one mutex, so that
// stations on different threads can use their own devices at once and no
// operation allocates. A slot keeps the descriptor, the read time-out in ms
// (a read time-out is not a device setting on Linux: VMIN = VTIME = 0 and
// each read waits with poll) and whether it is the null device. At most 512
// devices are open at once; one more is refused with kComOpenFailed, as a
// device whose time-outs cannot be set.
//
// A handle is the slot number plus one in its low 16 bits, so it is never 0
// whatever the descriptor (0 included), and a generation count in its high
// 16 bits, so that a handle kept after its device was closed is refused
// instead of reaching whatever device reuses the slot. The lock is held only
// to copy a slot, never across a wait. A handle is used by one operation at
// a time; closing a handle while another thread still works on it is not
// supported.
//
// Each slot has a read-ahead buffer (serial/read_ahead.h: reads are served
// from it and gather while the line delivers). Buffered bytes count as
// waiting input, are read (and so discarded) by a purge like any other input,
// and are dropped when the device closes. The buffer belongs to whoever holds
// the handle; only claiming and releasing the slot, under the lock, empty it.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "base/clock.h"
#include "serial/read_ahead.h"
#include "serial/serial_platform.h"
#include "serial/termios_settings.h"

namespace vorev {
namespace {

constexpr std::size_t kMaxOpenPorts = 512;
constexpr int kWriteSliceMs = 100;
// Unix 98 pseudo-terminal slaves (/dev/pts/N) use these major numbers.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

struct PortSlot {
    int fd;
    std::uint32_t readTimeoutMs;
    std::uint32_t writeStallMs;
    // 0 where bytes cannot be gathered (the null device).
    std::uint64_t byteTimeNs;
    std::uint16_t generation;
    bool inUse;
    bool nullDevice;
};

std::mutex g_portsLock;
PortSlot g_ports[kMaxOpenPorts];
ReadAhead g_readAhead[kMaxOpenPorts];

std::size_t SlotIndex(PortHandle handle) { return (handle & 0xFFFFu) - 1u; }

PortSlot* FindSlotLocked(PortHandle handle) {
    const std::uint32_t number = handle & 0xFFFFu;
    if (number == 0 || number > kMaxOpenPorts) return nullptr;
    PortSlot& slot = g_ports[number - 1];
    if (!slot.inUse || slot.generation != (handle >> 16)) return nullptr;
    return &slot;
}

bool CopySlot(PortHandle handle, PortSlot* copy) {
    std::lock_guard<std::mutex> lock(g_portsLock);
    const PortSlot* slot = FindSlotLocked(handle);
    if (slot == nullptr) return false;
    *copy = *slot;
    return true;
}

PortHandle ClaimSlot(int fd, bool nullDevice, std::uint16_t baud) {
    std::lock_guard<std::mutex> lock(g_portsLock);
    for (std::size_t i = 0; i < kMaxOpenPorts; ++i) {
        PortSlot& slot = g_ports[i];
        if (slot.inUse) continue;
        slot.fd = fd;
        slot.readTimeoutMs = kOpenReadTimeoutMs;
        slot.writeStallMs = WriteStallLimitMs(nullDevice ? 0 : baud);
        slot.byteTimeNs = nullDevice ? 0 : ByteTimeNs(baud);
        slot.generation = static_cast<std::uint16_t>(slot.generation + 1u);
        slot.inUse = true;
        slot.nullDevice = nullDevice;
        g_readAhead[i] = ReadAhead{};
        return (static_cast<PortHandle>(slot.generation) << 16) | static_cast<PortHandle>(i + 1);
    }
    return 0;
}

// Frees the slot and yields its descriptor, or -1 when the handle is not open.
int ReleaseSlot(PortHandle handle, bool* nullDevice) {
    std::lock_guard<std::mutex> lock(g_portsLock);
    PortSlot* slot = FindSlotLocked(handle);
    if (slot == nullptr) return -1;
    slot->inUse = false;
    g_readAhead[SlotIndex(handle)].start = g_readAhead[SlotIndex(handle)].end = 0;
    *nullDevice = slot->nullDevice;
    return slot->fd;
}

// A poll's time-out for `deadlineNs`: never ends before it, 0 once passed.
int PollTimeoutMs(std::uint64_t deadlineNs) {
    const std::uint64_t remainingMs = MsUntil(MonotonicNs(), deadlineNs);
    return remainingMs > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(remainingMs);
}

void CloseDescriptor(int fd) {
    // Linux releases the descriptor even when close reports EINTR: never retry.
    ::close(fd);
}

bool IsPseudoTerminal(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
    const unsigned deviceMajor = major(status.st_rdev);
    return deviceMajor >= kPtySlaveMajorFirst && deviceMajor <= kPtySlaveMajorLast;
}

bool LockExclusive(int fd) {
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// A device without modem lines (a pseudo-terminal) refuses the call; that
// leaves nothing to set and is no failure.
bool SetModemLine(int fd, int line, bool on) {
    if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
    return errno == ENOTTY || errno == EINVAL;
}

// RTS toggle as the driver's RS-485 mode: RTS on while sending, off after.
// Only RS-485 capable drivers accept it. Without toggle, an RS-485 mode left
// on by an earlier user is switched off so that RTS follows the settings.
bool ApplyRs485Toggle(int fd, bool toggle) {
#if defined(TIOCSRS485) && defined(TIOCGRS485) && defined(SER_RS485_ENABLED)
    serial_rs485 rs485{};
    if (toggle) {
        rs485.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
        return ioctl(fd, TIOCSRS485, &rs485) == 0;
    }
    if (ioctl(fd, TIOCGRS485, &rs485) == 0 && (rs485.flags & SER_RS485_ENABLED) != 0) {
        rs485.flags &= ~static_cast<decltype(rs485.flags)>(SER_RS485_ENABLED);
        ioctl(fd, TIOCSRS485, &rs485);
    }
    return false;
#else
    (void)fd;
    (void)toggle;
    return false;
#endif
}

// Keeps errno as the error of the open's failed system call; returns `code`.
std::int32_t FailedWithErrno(std::int32_t code) {
    NoteOpenOsError(static_cast<std::uint32_t>(errno));
    return code;
}

std::int32_t Configure(int fd, const LineSettings& line) {
    termios wanted{};
    if (!BuildTermios(line, &wanted)) return kComSetStateFailed;
    int result = 0;
    do {
        result = tcsetattr(fd, TCSANOW, &wanted);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return FailedWithErrno(kComSetStateFailed);
    termios actual{};
    if (tcgetattr(fd, &actual) != 0) return FailedWithErrno(kComSetStateFailed);
    if (!ConfigurationTaken(wanted, actual, IsPseudoTerminal(fd))) return kComSetStateFailed;

    const ModemLines lines = ModemLinesFor(line.handshake);
    const bool toggling = ApplyRs485Toggle(fd, lines.rtsToggle);
    if (!SetModemLine(fd, TIOCM_DTR, lines.dtrOn)) return FailedWithErrno(kComSetStateFailed);
    if (!toggling && !SetModemLine(fd, TIOCM_RTS, lines.rtsOn)) return FailedWithErrno(kComSetStateFailed);
    return kComOk;
}

// A host started with standard input, output or error closed gets the device
// on descriptor 0, 1 or 2 from open(), and then its own records, messages and
// reads would go to the line. The device moves above them; the low descriptor
// is closed, and the lock taken later belongs to the duplicate's open file
// description. Keeps errno of a failed move; nothing stays open then.
int MoveAboveStandardDescriptors(int fd) {
    if (fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int moveError = errno;
    CloseDescriptor(fd);
    errno = moveError;
    return moved;
}

int OpenDescriptor(const char* path) {
    for (;;) {
        const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) return MoveAboveStandardDescriptors(fd);
        if (errno != EINTR) return fd;
    }
}

std::int32_t Open(const char* name, const LineSettings& line, PortHandle* handle) {
    *handle = 0;
    char path[kMaxDevicePath];
    DeviceKind kind = DeviceKind::kSerial;
    if (!DevicePathFor(name, path, sizeof path, &kind)) return kComOpenFailed;
    const int fd = OpenDescriptor(path);
    if (fd < 0) return FailedWithErrno(kComOpenFailed);

    if (kind == DeviceKind::kNull) {
        // Opened and left as it is: no lock (any number of stations may run
        // without hardware), no configuration.
        *handle = ClaimSlot(fd, true, 0);
        if (*handle == 0) {
            CloseDescriptor(fd);
            return kComOpenFailed;
        }
        return kComOk;
    }

    // flock holds against every opener that locks, root included; TIOCEXCL
    // then refuses other opens of the terminal by anyone but root. A
    // descriptor that is no terminal refuses TIOCEXCL and fails tcgetattr next.
    if (!LockExclusive(fd)) {
        const std::int32_t code = FailedWithErrno(kComOpenFailed);
        CloseDescriptor(fd);
        return code;
    }
    ioctl(fd, TIOCEXCL);

    termios current{};
    if (tcgetattr(fd, &current) != 0) {
        const std::int32_t code = FailedWithErrno(kComGetStateFailed);
        CloseDescriptor(fd);
        return code;
    }
    const PortHandle claimed = ClaimSlot(fd, false, line.baud);
    if (claimed == 0) {
        CloseDescriptor(fd);
        return kComOpenFailed;
    }
    const std::int32_t code = Configure(fd, line);
    if (code != kComOk) {
        bool unused = false;
        ReleaseSlot(claimed, &unused);
        CloseDescriptor(fd);
        return code;
    }
    *handle = claimed;
    return kComOk;
}

bool Close(PortHandle handle) {
    bool nullDevice = false;
    const int fd = ReleaseSlot(handle, &nullDevice);
    if (fd < 0) return false;
    if (!nullDevice) ioctl(fd, TIOCNXCL);
    return ::close(fd) == 0 || errno == EINTR;
}

bool GetTimeout(PortHandle handle, std::uint32_t* ms) {
    std::lock_guard<std::mutex> lock(g_portsLock);
    const PortSlot* slot = FindSlotLocked(handle);
    if (slot == nullptr) return false;
    *ms = slot->readTimeoutMs;
    return true;
}

bool SetTimeout(PortHandle handle, std::uint32_t ms) {
    std::lock_guard<std::mutex> lock(g_portsLock);
    PortSlot* slot = FindSlotLocked(handle);
    if (slot == nullptr) return false;
    slot->readTimeoutMs = ms;
    return true;
}

bool Waiting(PortHandle handle, std::uint32_t* count) {
    PortSlot port{};
    if (!CopySlot(handle, &port)) return false;
    if (port.nullDevice) {
        *count = 0;
        return true;
    }
    int waiting = 0;
    if (ioctl(port.fd, TIOCINQ, &waiting) != 0 || waiting < 0) return false;
    *count = static_cast<std::uint32_t>(waiting) + Buffered(g_readAhead[SlotIndex(handle)]);
    return true;
}

// The line primitives of a terminal opened with VMIN = VTIME = 0 and
// O_NONBLOCK: a read never waits, poll does. `line` is the descriptor.
int DescriptorOf(void* line) { return *static_cast<const int*>(line); }

bool LineWaiting(void* line, std::uint32_t* count) {
    int waiting = 0;
    if (ioctl(DescriptorOf(line), TIOCINQ, &waiting) != 0 || waiting < 0) return false;
    *count = static_cast<std::uint32_t>(waiting);
    return true;
}

// Called once input was announced: 0 bytes or EIO then means the device is
// gone (hang-up, unplugged adapter).
bool LineReadWaiting(void* line, std::uint8_t* into, std::uint32_t room, std::uint32_t* got) {
    *got = 0;
    for (;;) {
        const ssize_t n = ::read(DescriptorOf(line), into, room);
        if (n > 0) {
            *got = static_cast<std::uint32_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

Arrival LineAwaitInput(void* line, std::uint64_t deadlineNs, std::uint8_t* /*into*/, std::uint32_t* /*took*/) {
    for (;;) {
        pollfd watch{DescriptorOf(line), POLLIN, 0};
        const int ready = poll(&watch, 1, PollTimeoutMs(deadlineNs));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return Arrival::kFailed;
        }
        if (ready == 0) return Arrival::kTimedOut;
        // POLLHUP, POLLERR or POLLNVAL without input: the device is gone.
        return (watch.revents & POLLIN) != 0 ? Arrival::kInput : Arrival::kFailed;
    }
}

constexpr LinePrimitives kTerminalLine{LineWaiting, LineReadWaiting, LineAwaitInput, SleepUntilNs, MonotonicNs};

// The null device never yields a byte; its reads return at once, as a read
// of the null device does on Win32.
bool ReadOnce(PortHandle handle, std::uint8_t* buffer, std::uint16_t count, std::uint32_t* got) {
    *got = 0;
    PortSlot port{};
    if (!CopySlot(handle, &port)) return false;
    if (count == 0 || port.nullDevice) return true;
    const LineAccess access{&kTerminalLine, &port.fd, port.byteTimeNs};
    return ReadThroughAhead(g_readAhead[SlotIndex(handle)], access, buffer, count,
                            DeadlineAfterMs(MonotonicNs(), port.readTimeoutMs), got);
}

// Writes have no time-out: a write waits for room as long as the line keeps
// taking bytes, and ends short only when it took none for the stall limit.
// A hang-up or device error fails it at once.
bool Write(PortHandle handle, const std::uint8_t* bytes, std::uint32_t count, std::uint32_t* written) {
    *written = 0;
    PortSlot port{};
    if (!CopySlot(handle, &port)) return false;
    NoteWrite(g_readAhead[SlotIndex(handle)]);

    std::uint32_t done = 0;
    std::uint64_t lastProgress = MonotonicNs();
    while (done < count) {
        const ssize_t n = ::write(port.fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::uint32_t>(n);
            lastProgress = MonotonicNs();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;

        // Waits in slices: some drivers (the pseudo-terminal among them) free
        // room without waking a writer.
        const std::uint64_t giveUp = DeadlineAfterMs(lastProgress, port.writeStallMs);
        const int left = PollTimeoutMs(giveUp);
        if (left == 0) break;
        pollfd watch{port.fd, POLLOUT, 0};
        const int ready = poll(&watch, 1, left < kWriteSliceMs ? left : kWriteSliceMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if ((watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
    }
    *written = done;
    return true;
}

constexpr SerialPlatform kPosix{Open, Close, GetTimeout, SetTimeout, Waiting, ReadOnce, Write, SleepMs, MonotonicMs};

}  // namespace

const SerialPlatform& NativePlatform() { return kPosix; }

}  // namespace vorev
