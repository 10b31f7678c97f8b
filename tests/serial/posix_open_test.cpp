// Opening, configuring and closing devices through ComOpen/ComClose with the
// Linux back end, over real pseudo-terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "serial/port.h"
#include "serial/pty_pair.h"
#include "serial/termios_settings.h"

namespace {

using vorev::ComClose;
using vorev::ComOpen;
using vorev::ComRead;
using vorev::ComWrite;
using vorev::LineSettings;
using vorev::PortHandle;
using vorev_test::PtyPair;

// Spreads a LineSettings into ComOpen's argument order: baud, data bits, stop bits, parity,
// handshake.
std::int32_t OpenLine(const std::string& name, const LineSettings& line, PortHandle* handle) {
    return ComOpen(name.c_str(), line.baud, line.dataBits, line.stopBits, line.parity, line.handshake, handle);
}

constexpr LineSettings k9600{9600, 8, 0, 0, 0};

// Runs `body` in a child process and returns its exit status (or -1).
template <typename Body>
int InChild(Body body) {
    // The child leaves through _exit with the body's result, so it skips atexit handlers and stdio
    // flushing on its copy of the test process. Only the low 8 bits of that result reach the
    // parent.
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    // -1 covers a failed fork, a failed waitpid, and a child that did not exit normally, such as
    // one killed by a signal.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// For each setting, a second descriptor on the pty (the observer) reads back the termios state
// that the driver's open left behind.
TEST(PosixOpen, AppliesTheLineSettingsToTheTerminal) {
    const LineSettings lines[] = {
        {9600, 8, 0, 0, 0},       {19200, 7, 2, 2, 0x0101}, {300, 5, 1, 1, 0x1000},
        {57600, 8, 0, 3, 0x2000}, {1200, 6, 2, 4, 0xFFFF},  {50, 8, 2, 0, 0x8000},
    };
    for (const LineSettings& line : lines) {
        SCOPED_TRACE(testing::Message() << line.baud << " " << line.dataBits << " " << line.stopBits << " "
                                        << line.parity << " 0x" << std::hex << line.handshake);
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(pty.OpenObserver());
        PortHandle handle = 0;
        ASSERT_EQ(OpenLine(pty.slavePath, line, &handle), vorev::kComOk);
        EXPECT_NE(handle, 0u);

        termios seen{};
        ASSERT_EQ(tcgetattr(pty.observer, &seen), 0);
        speed_t speed = B0;
        // The expected values come from the mapping helpers in termios_settings.h, so the check is
        // that open applied them, not that they are right.
        ASSERT_TRUE(vorev::SpeedForBaud(line.baud, &speed));
        EXPECT_EQ(cfgetospeed(&seen), speed);
        EXPECT_EQ(cfgetispeed(&seen), speed);
        tcflag_t stop = 0;
        tcflag_t parity = 0;
        vorev::StopBitsFlagsFor(line.stopBits, line.dataBits, &stop);
        vorev::ParityFlagsFor(line.parity, &parity);
        // A pty forces CS8 without PARENB; the rest of the word stays as written.
        EXPECT_EQ(seen.c_cflag & CSTOPB, stop);
        EXPECT_EQ(seen.c_cflag & (PARODD | CMSPAR), parity & (PARODD | CMSPAR));
        // CLOCAL and CREAD must be set, and HUPCL and CRTSCTS clear, for every handshake word,
        // including 0xFFFF.
        EXPECT_EQ(seen.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(seen.c_cflag & (HUPCL | CRTSCTS), 0u);
        // c_iflag must be exactly INPCK when the parity code enables parity, and 0 otherwise; no
        // other input flag may be set.
        EXPECT_EQ(seen.c_iflag, (parity & PARENB) != 0 ? static_cast<tcflag_t>(INPCK) : 0u);
        EXPECT_EQ(seen.c_iflag & (ISTRIP | IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ(seen.c_oflag & OPOST, 0u);
        EXPECT_EQ(seen.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        // With VMIN and VTIME both zero, a termios read returns at once with whatever is queued,
        // so termios adds no wait of its own.
        EXPECT_EQ(seen.c_cc[VMIN], 0);
        EXPECT_EQ(seen.c_cc[VTIME], 0);

        int exclusive = 0;
        // TIOCGEXCL reports exclusive mode: 1 while the driver holds the device, 0 once ComClose
        // has run.
        ASSERT_EQ(ioctl(pty.observer, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1);
        EXPECT_EQ(ComClose(handle), vorev::kComOk);
        ASSERT_EQ(ioctl(pty.observer, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 0) << "the terminal stays exclusive after close";
    }
}

// Each refused setting must return kComSetStateFailed, set handle from the non-zero start value to
// 0, and leave the process's descriptor count unchanged.
TEST(PosixOpen, RefusedSettingsGive5AndLeaveNothingOpen) {
    const LineSettings refused[] = {
        {14400, 8, 0, 0, 0},                      // no termios rate
        {0, 8, 0, 0, 0},                          // would hang the line up
        {9600, 9, 0, 0, 0},  {9600, 8, 1, 0, 0},  // one and a half stop bits with 8 data bits
        {9600, 8, 0, 7, 0},
    };
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    for (const LineSettings& line : refused) {
        SCOPED_TRACE(testing::Message() << line.baud << " " << line.dataBits << " " << line.stopBits << " "
                                        << line.parity);
        // The count is taken before each attempt, so a descriptor leaked by any one refusal is
        // caught on its own.
        const int descriptors = vorev_test::OpenDescriptorCount();
        PortHandle handle = 0xDEAD;
        EXPECT_EQ(OpenLine(pty.slavePath, line, &handle), vorev::kComSetStateFailed);
        EXPECT_EQ(handle, 0u);
        EXPECT_EQ(vorev_test::OpenDescriptorCount(), descriptors);
    }
    PortHandle handle = 0;
    // Every refusal used this same slave, so opening it now shows none of them left it locked or
    // exclusive.
    ASSERT_EQ(OpenLine(pty.slavePath, k9600, &handle), vorev::kComOk);  // the lock went with the descriptor
    EXPECT_EQ(ComClose(handle), vorev::kComOk);
}

TEST(PosixOpen, EveryHandshakeWordOpensAPtyThatHasNoModemLines) {
    for (const std::uint16_t handshake : {0x0000, 0x0008, 0x0101, 0x8000, 0x0202, 0x1000, 0x2000, 0x3000, 0xFFFF}) {
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        PortHandle handle = 0;
        EXPECT_EQ(OpenLine(pty.slavePath, LineSettings{9600, 8, 0, 0, handshake}, &handle), vorev::kComOk)
            << std::hex << handshake;
        EXPECT_EQ(ComClose(handle), vorev::kComOk);
    }
}

TEST(PosixOpen, MissingDeviceGives1AndANonTerminalGives4) {
    PortHandle handle = 0xDEAD;
    // A missing absolute path, a bare name, an empty name and a directory all fail with
    // kComOpenFailed and set the handle to 0.
    EXPECT_EQ(OpenLine("/dev/vorev-no-such-device", k9600, &handle), vorev::kComOpenFailed);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(OpenLine("vorev-no-such-device", k9600, &handle), vorev::kComOpenFailed);
    EXPECT_EQ(OpenLine("", k9600, &handle), vorev::kComOpenFailed);
    EXPECT_EQ(OpenLine("/tmp", k9600, &handle), vorev::kComOpenFailed);  // a folder cannot be opened read-write

    // The struct is zero-initialised, so the 11 copied bytes are followed by a terminating zero.
    // OpenPort returns handle 0 when the device cannot be opened.
    PortSettings settings{};
    std::memcpy(settings.name, "ttyVOREV404", 11);
    settings.baud = 9600;
    settings.dataBits = 8;
    EXPECT_EQ(vorev::OpenPort(settings), 0u);

    char file[] = "/tmp/vorev-plain-XXXXXX";
    // Only the path of a plain file is needed, so its descriptor is closed at once.
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);
    const int descriptors = vorev_test::OpenDescriptorCount();
    // A regular file opens, but reading its terminal state fails, giving kComGetStateFailed. The
    // unchanged count shows that descriptor was closed again.
    EXPECT_EQ(OpenLine(file, k9600, &handle), vorev::kComGetStateFailed);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(vorev_test::OpenDescriptorCount(), descriptors);
    unlink(file);
}

// Each failed open leaves its code and the system's error of the call that
// failed for the thread that opened; a successful open clears them.
TEST(PosixOpen, AFailedOpenKeepsItsCodeAndTheSystemErrorForItsThread) {
    // Fixtures for the failure table: a plain file, a pty whose flock is already held through
    // another descriptor, and a free pty.
    char file[] = "/tmp/vorev-plain-XXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);
    PtyPair locked;
    ASSERT_TRUE(locked.ok());
    const int locker = open(locked.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(locker, 0);
    // Holding LOCK_EX here makes the driver's own non-blocking flock on that slave fail with
    // EWOULDBLOCK.
    ASSERT_EQ(flock(locker, LOCK_EX | LOCK_NB), 0);
    PtyPair free;
    ASSERT_TRUE(free.ok());

    struct Case {
        std::string name;
        LineSettings line;
        std::int32_t code;
        std::uint32_t osError;
    };
    // Each row gives a device name, line settings, the expected result code and the system error
    // expected alongside it.
    const Case cases[] = {
        {"/dev/vorev-no-such-device", k9600, vorev::kComOpenFailed, ENOENT},
        {"vorev-no-such-device", k9600, vorev::kComOpenFailed, ENOENT},
        {"/tmp", k9600, vorev::kComOpenFailed, EISDIR},
        {"", k9600, vorev::kComOpenFailed, 0},  // no path, no system call
        {file, k9600, vorev::kComGetStateFailed, ENOTTY},
        {locked.slavePath, k9600, vorev::kComOpenFailed, EWOULDBLOCK},
        {free.slavePath, LineSettings{14400, 8, 0, 0, 0}, vorev::kComSetStateFailed, 0},  // refused, not failed
        {free.slavePath, k9600, vorev::kComOk, 0},
    };
    for (const Case& c : cases) {
        // A failure first, so that a success is seen to clear what it left.
        PortHandle handle = 0;
        // Priming with an ENOENT failure each round shows that a success, or a refusal with error
        // 0, really overwrites the previous record.
        ASSERT_EQ(OpenLine("/dev/vorev-no-such-device", k9600, &handle), vorev::kComOpenFailed);
        EXPECT_EQ(OpenLine(c.name, c.line, &handle), c.code) << c.name;
        const vorev::OpenFailure failure = vorev::LastOpenFailure();
        EXPECT_EQ(failure.code, c.code) << c.name;
        EXPECT_EQ(failure.osError, c.osError) << c.name << ": " << std::strerror(static_cast<int>(failure.osError));
        if (handle != 0) {
            EXPECT_EQ(ComClose(handle), vorev::kComOk);
        }
    }

    PortSettings settings{};
    std::memcpy(settings.name, "ttyVOREV404", 11);
    settings.baud = 9600;
    settings.dataBits = 8;
    // OpenPort records its failure the same way ComOpen does.
    EXPECT_EQ(vorev::OpenPort(settings), 0u);
    EXPECT_EQ(vorev::LastOpenFailure().code, vorev::kComOpenFailed);
    EXPECT_EQ(vorev::LastOpenFailure().osError, static_cast<std::uint32_t>(ENOENT));

    // Another thread's opens, failed or not, leave this thread's failure be.
    vorev::OpenFailure otherThread{-1, 1};
    std::thread other([&] {
        PortHandle handle = 0;
        // A thread that has opened nothing yet reads kComOk with error 0.
        otherThread = vorev::LastOpenFailure();  // nothing opened on it yet
        EXPECT_EQ(OpenLine(file, k9600, &handle), vorev::kComGetStateFailed);
        EXPECT_EQ(vorev::LastOpenFailure().osError, static_cast<std::uint32_t>(ENOTTY));
        EXPECT_EQ(OpenLine(free.slavePath, k9600, &handle), vorev::kComOk);
        EXPECT_EQ(ComClose(handle), vorev::kComOk);
    });
    other.join();
    // The other thread's own failure and success left this thread's last ENOENT record in place.
    EXPECT_EQ(otherThread.code, vorev::kComOk);
    EXPECT_EQ(otherThread.osError, 0u);
    EXPECT_EQ(vorev::LastOpenFailure().code, vorev::kComOpenFailed);
    EXPECT_EQ(vorev::LastOpenFailure().osError, static_cast<std::uint32_t>(ENOENT));

    // Closing the locker's descriptor releases its flock on that pty.
    close(locker);
    unlink(file);
}

TEST(PosixOpen, OpenPortOpensTheDeviceNamedInTheSettings) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    PortSettings settings{};
    // A path of sizeof name bytes or more would leave no room for the terminating zero, so the
    // test is skipped.
    if (pty.slavePath.size() >= sizeof settings.name) GTEST_SKIP() << pty.slavePath << " does not fit the name field";
    std::memcpy(settings.name, pty.slavePath.c_str(), pty.slavePath.size());
    settings.baud = 9600;
    settings.dataBits = 8;
    const PortHandle handle = vorev::OpenPort(settings);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(ComClose(handle), vorev::kComOk);
}

// A second open from this process, an open through ComOpen in a child, and a raw open plus flock
// in a child must all fail to take the device.
TEST(PosixOpen, TheDeviceIsExclusiveAgainstThisDriverOtherLockersAndOtherProcesses) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    PortHandle first = 0;
    ASSERT_EQ(OpenLine(pty.slavePath, k9600, &first), vorev::kComOk);

    PortHandle second = 0xDEAD;
    EXPECT_EQ(OpenLine(pty.slavePath, k9600, &second), vorev::kComOpenFailed);
    EXPECT_EQ(second, 0u);
    // Another process, as root, also through its own descriptor and lock.
    EXPECT_EQ(InChild([&] {
                  PortHandle other = 0;
                  return static_cast<int>(OpenLine(pty.slavePath, k9600, &other));
              }),
              vorev::kComOpenFailed);
    EXPECT_NE(InChild([&] {
                  const int fd = open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                  // The child returns 1 only if it got the lock, and that is the one result the
                  // test rejects.
                  if (fd < 0) return 2;  // refused outright is fine too
                  return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
              }),
              1);

    // After a close, the same path opens again, so the lock and exclusive mode went away with the
    // handle.
    EXPECT_EQ(ComClose(first), vorev::kComOk);
    ASSERT_EQ(OpenLine(pty.slavePath, k9600, &first), vorev::kComOk);
    EXPECT_EQ(ComClose(first), vorev::kComOk);

    // Another program holding the lock keeps the driver out.
    const int locker = open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(locker, 0);
    ASSERT_EQ(flock(locker, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(OpenLine(pty.slavePath, k9600, &second), vorev::kComOpenFailed);
    // Once the outside locker's descriptor closes, its lock is gone and the driver can open the
    // device.
    close(locker);
    EXPECT_EQ(OpenLine(pty.slavePath, k9600, &second), vorev::kComOk);
    EXPECT_EQ(ComClose(second), vorev::kComOk);
}

// A symlink in a temporary folder leads to the slave. Opening through the link and then refusing
// the slave path shows the lock follows the device, not the name used.
TEST(PosixOpen, PathsAbsoluteAndRelativeReachTheSameLockedDevice) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    char folder[] = "/tmp/vorev-dev-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string link = std::string(folder) + "/ttyV0";
    ASSERT_EQ(symlink(pty.slavePath.c_str(), link.c_str()), 0);

    PortHandle viaLink = 0;
    EXPECT_EQ(OpenLine(link, k9600, &viaLink), vorev::kComOk);
    PortHandle viaSlave = 0;
    EXPECT_EQ(OpenLine(pty.slavePath, k9600, &viaSlave), vorev::kComOpenFailed);
    EXPECT_EQ(ComClose(viaLink), vorev::kComOk);

    // The working folder is saved so the chdir below can be undone.
    char previous[4096] = {};
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    PortHandle relative = 0;
    // A relative name is resolved against the current folder, here the one holding the link.
    EXPECT_EQ(OpenLine("./ttyV0", k9600, &relative), vorev::kComOk);
    EXPECT_EQ(ComClose(relative), vorev::kComOk);
    ASSERT_EQ(chdir(previous), 0);

    unlink(link.c_str());
    rmdir(folder);
}

TEST(PosixOpen, NullDeviceTakesEveryWriteAndNeverYieldsAByte) {
    PortHandle handle = 0;
    // For "NUL", settings that a real device would refuse are accepted, and two opens at once each
    // get a distinct handle.
    ASSERT_EQ(OpenLine("NUL", LineSettings{0, 0, 9, 9, 0}, &handle), vorev::kComOk);  // not configured
    EXPECT_NE(handle, 0u);
    PortHandle another = 0;  // not locked: several stations may run without hardware
    ASSERT_EQ(OpenLine("NUL", k9600, &another), vorev::kComOk);
    EXPECT_NE(another, handle);

    const std::string telegram(300, 'w');
    std::int32_t written = -1;
    EXPECT_EQ(ComWrite(handle, telegram.data(), static_cast<std::int32_t>(telegram.size()), &written), vorev::kComOk);
    EXPECT_EQ(written, 300);

    // Setting 100 units returns the 100 an open leaves in force; the read then fails with 0 bytes,
    // well inside the 1 s time-out.
    EXPECT_EQ(vorev::ComSetReadTimeout(handle, 100), 100);  // the 1000 ms after open
    char buffer[8] = {};
    std::int32_t received = -1;
    const std::int64_t start = vorev_test::SteadyMs();
    EXPECT_EQ(ComRead(handle, buffer, 8, &received), vorev::kComIoFailed);
    EXPECT_EQ(received, 0);
    EXPECT_LT(vorev_test::SteadyMs() - start, 500) << "a read of the null device returns at once";
    EXPECT_EQ(vorev::ComPurge(handle), vorev::kComOk);

    EXPECT_EQ(ComClose(handle), vorev::kComOk);
    EXPECT_EQ(ComClose(another), vorev::kComOk);

    // Only the exact name "NUL" is special: a different case, a trailing space or an extra
    // character each fails as a missing device.
    for (const char* notNull : {"nul", "NUL ", "Nul", "NUL0"}) {
        PortHandle refused = 0xDEAD;
        EXPECT_EQ(OpenLine(notNull, k9600, &refused), vorev::kComOpenFailed) << '"' << notNull << '"';
        EXPECT_EQ(refused, 0u);
    }
}

// After close and reopen of the same pty, the new handle differs from the old, and every call on
// the old one is refused.
TEST(PosixHandles, AClosedHandleIsRefusedEvenWhenItsSlotIsReused) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    PortHandle old = 0;
    ASSERT_EQ(OpenLine(pty.slavePath, k9600, &old), vorev::kComOk);
    ASSERT_EQ(ComClose(old), vorev::kComOk);
    PortHandle current = 0;
    ASSERT_EQ(OpenLine(pty.slavePath, k9600, &current), vorev::kComOk);
    EXPECT_NE(current, old);

    char buffer[4] = {};
    std::int32_t count = -1;
    EXPECT_EQ(ComRead(old, buffer, 4, &count), vorev::kComIoFailed);
    EXPECT_EQ(ComWrite(old, "abcd", 4, &count), vorev::kComIoFailed);
    // An unknown handle gives 0 as the previous time-out, and a purge on it gives kComOpenFailed
    // rather than kComIoFailed.
    EXPECT_EQ(vorev::ComSetReadTimeout(old, 5), 0);
    EXPECT_EQ(vorev::ComPurge(old), vorev::kComOpenFailed);
    EXPECT_EQ(ComClose(old), vorev::kComIoFailed);
    EXPECT_EQ(ComClose(0x7FFF0001u), vorev::kComIoFailed);

    // The refused calls on the stale handle did nothing to the reopened device, as the 4 bytes
    // reaching the master show.
    EXPECT_EQ(ComWrite(current, "abcd", 4, &count), vorev::kComOk);  // the reopened device is untouched
    EXPECT_EQ(vorev_test::ReadMaster(pty, 4, 2000), "abcd");
    EXPECT_EQ(ComClose(current), vorev::kComOk);
    // A second close of the same handle is refused.
    EXPECT_EQ(ComClose(current), vorev::kComIoFailed);
}

// The descriptor among 3..255 open on `path`, -1 when none or several are.
int DescriptorOn(const std::string& path) {
    // Each descriptor 3..255 is matched by comparing the path ttyname_r gives for it. A second
    // match means the answer is ambiguous, so -1 is returned.
    int found = -1;
    for (int fd = 3; fd < 256; ++fd) {
        char name[128] = {};
        if (ttyname_r(fd, name, sizeof name) != 0 || path != name) continue;
        if (found >= 0) return -1;
        found = fd;
    }
    return found;
}

// With standard input, output or error closed, open() would hand the device
// that descriptor, and the host's own writes and reads would reach the line.
TEST(PosixHandles, ADeviceNeverLandsOnAStandardDescriptor) {
    // In a child, each standard descriptor 0..2 in turn is closed before the open. Return codes 10
    // to 20 tell the parent which check failed.
    for (int standard = 0; standard <= 2; ++standard) {
        SCOPED_TRACE(standard);
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        const int status = InChild([&] {
            close(standard);
            PortHandle handle = 0;
            if (OpenLine(pty.slavePath, k9600, &handle) != vorev::kComOk) return 10;
            if (handle == 0) return 11;
            // F_GETFD failing with EBADF means the standard descriptor is still closed, so the
            // device did not take it.
            if (fcntl(standard, F_GETFD) != -1 || errno != EBADF) return 12;  // still closed
            const int device = DescriptorOn(pty.slavePath);
            if (device < 3) return 13;
            // The device's descriptor must carry FD_CLOEXEC.
            if ((fcntl(device, F_GETFD) & FD_CLOEXEC) == 0) return 14;
            // The lock stays with the moved descriptor.
            const int other = open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            // A second descriptor on the slave must not get the flock, so the lock moved with the
            // device's descriptor.
            if (other >= 0 && flock(other, LOCK_EX | LOCK_NB) == 0) return 15;
            if (other >= 0) close(other);
            // What the host writes or reads on the standard descriptor goes nowhere.
            char byte = 0;
            if (write(standard, "host record\n", 12) != -1 || read(standard, &byte, 1) != -1) return 16;
            std::int32_t written = 0;
            if (ComWrite(handle, "logoff\r", 7, &written) != vorev::kComOk) return 18;
            if (ComClose(handle) != vorev::kComOk) return 19;
            return DescriptorOn(pty.slavePath) == -1 ? 0 : 20;  // nothing left open
        });
        EXPECT_EQ(status, 0);
        // The master sees only "logoff\r", so neither the host write nor the host read on the
        // closed standard descriptor reached the line.
        EXPECT_EQ(vorev_test::ReadMaster(pty, 64, 300), "logoff\r");
    }
}

// "NUL" handles are opened until the table refuses one. The bound must lie between 64 and 5000,
// and each handle must hold exactly one descriptor.
TEST(PosixHandles, AFullTableRefusesTheOpenAndLeavesNothingBehind) {
    std::vector<PortHandle> handles;
    const int descriptors = vorev_test::OpenDescriptorCount();
    for (int i = 0; i < 5000; ++i) {
        PortHandle handle = 0;
        if (OpenLine("NUL", k9600, &handle) != vorev::kComOk) break;
        handles.push_back(handle);
    }
    ASSERT_GE(handles.size(), 64u);
    ASSERT_LT(handles.size(), 5000u) << "the table has a bound";
    EXPECT_EQ(vorev_test::OpenDescriptorCount(), descriptors + static_cast<int>(handles.size()));

    // Closing one handle frees a slot, so the next open succeeds; closing all returns the
    // descriptor count to where it started.
    ASSERT_EQ(ComClose(handles.back()), vorev::kComOk);
    handles.pop_back();
    PortHandle again = 0;
    EXPECT_EQ(OpenLine("NUL", k9600, &again), vorev::kComOk);
    handles.push_back(again);
    for (const PortHandle handle : handles) EXPECT_EQ(ComClose(handle), vorev::kComOk);
    EXPECT_EQ(vorev_test::OpenDescriptorCount(), descriptors);
}

// Four threads each run 25 question-and-answer rounds on their own pty and handle. Each thread
// writes only its own failures entry, and the entries are read after every join.
TEST(PosixHandles, StationsOnSeveralThreadsUseTheirOwnDevicesAtOnce) {
    constexpr int kStations = 4;
    constexpr int kRounds = 25;
    PtyPair ptys[kStations];
    PortHandle handles[kStations] = {};
    for (int i = 0; i < kStations; ++i) {
        ASSERT_TRUE(ptys[i].ok());
        ASSERT_EQ(OpenLine(ptys[i].slavePath, k9600, &handles[i]), vorev::kComOk);
    }
    int failures[kStations] = {};
    std::vector<std::thread> stations;
    for (int i = 0; i < kStations; ++i) {
        stations.emplace_back([&, i] {
            // Time-outs of 20, 30, 40 and 50 units differ per station, so a time-out leaking
            // between handles would show at the end.
            vorev::ComSetReadTimeout(handles[i], 20 + i * 10);
            for (int round = 0; round < kRounds; ++round) {
                const std::string question = "q" + std::to_string(i) + "-" + std::to_string(round) + "\r";
                const std::string answer = "station " + std::to_string(i) + " round " + std::to_string(round);
                std::int32_t count = 0;
                if (ComWrite(handles[i], question.data(), static_cast<std::int32_t>(question.size()), &count) !=
                        vorev::kComOk ||
                    vorev_test::ReadMaster(ptys[i], question.size(), 3000) != question ||
                    !vorev_test::WriteMaster(ptys[i], answer)) {
                    ++failures[i];
                    continue;
                }
                char buffer[64] = {};
                if (ComRead(handles[i], buffer, static_cast<std::int32_t>(answer.size()), &count) != vorev::kComOk ||
                    std::string(buffer, static_cast<std::size_t>(count)) != answer) {
                    ++failures[i];
                }
            }
        });
    }
    for (std::thread& station : stations) station.join();
    for (int i = 0; i < kStations; ++i) {
        EXPECT_EQ(failures[i], 0) << "station " << i;
        // The call returns the previous value, which must be the station's own 20 + i × 10 units.
        EXPECT_EQ(vorev::ComSetReadTimeout(handles[i], 100), 20 + i * 10) << "each handle keeps its own time-out";
        EXPECT_EQ(ComClose(handles[i]), vorev::kComOk);
    }
}

}  // namespace
