// Why a device could not be opened: the mapping from the system's error codes
// to a cause, the words for each cause, and real checks of devices on Linux.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "device_fault.h"
#include "platform.h"

namespace lumhost {
namespace {

// The same errno means different causes at different steps. EWOULDBLOCK is kOther at open but
// kBusy at the lock. EACCES is kPermission at open but kOther at the terminal step.
TEST(DeviceFault, PosixErrorsAtEachStep) {
    struct Case {
        CheckStep step;
        int error;
        DeviceFault fault;
    };
    const Case cases[] = {
        {CheckStep::kOpen, ENOENT, DeviceFault::kMissing},
        {CheckStep::kOpen, ENOTDIR, DeviceFault::kMissing},
        {CheckStep::kOpen, ENXIO, DeviceFault::kMissing},  // a node whose adapter is gone
        {CheckStep::kOpen, ENODEV, DeviceFault::kMissing},
        {CheckStep::kOpen, EACCES, DeviceFault::kPermission},
        {CheckStep::kOpen, EPERM, DeviceFault::kPermission},
        {CheckStep::kOpen, EBUSY, DeviceFault::kBusy},  // TIOCEXCL set by another opener
        {CheckStep::kOpen, EISDIR, DeviceFault::kNotSerial},
        {CheckStep::kOpen, EIO, DeviceFault::kOther},
        {CheckStep::kOpen, EWOULDBLOCK, DeviceFault::kOther},
        {CheckStep::kLock, EWOULDBLOCK, DeviceFault::kBusy},  // another opener's flock
        {CheckStep::kLock, ENOLCK, DeviceFault::kOther},
        {CheckStep::kTerminal, ENOTTY, DeviceFault::kNotSerial},
        {CheckStep::kTerminal, EINVAL, DeviceFault::kNotSerial},
        {CheckStep::kTerminal, EIO, DeviceFault::kOther},
        {CheckStep::kTerminal, EACCES, DeviceFault::kOther},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PosixFault(c.step, c.error), c.fault) << "step " << static_cast<int>(c.step) << ", errno " << c.error;
    }
}

// Codes that are not mapped, 0 included, become kOther. Code 5 maps to kAccessDenied rather than
// kPermission because the same code covers both a held port and a refused one.
TEST(DeviceFault, Win32Errors) {
    const std::pair<unsigned long, DeviceFault> cases[] = {
        {2, DeviceFault::kMissing},       // ERROR_FILE_NOT_FOUND
        {3, DeviceFault::kMissing},       // ERROR_PATH_NOT_FOUND
        {5, DeviceFault::kAccessDenied},  // ERROR_ACCESS_DENIED: held, or not allowed
        {32, DeviceFault::kBusy},         // ERROR_SHARING_VIOLATION
        {87, DeviceFault::kOther},        // ERROR_INVALID_PARAMETER
        {0, DeviceFault::kOther},
    };
    for (const auto& c : cases) EXPECT_EQ(Win32Fault(c.first), c.second) << c.first;
}

// kNone yields no lines. Every other cause yields a line that begins with the name given, and
// kPermission adds a second line with advice about the group.
TEST(DeviceFault, WordsForEachCause) {
    struct Case {
        DeviceCheck check;
        std::vector<std::string> lines;
    };
    // Only the fault is set, and every other field keeps its default, so the hints below use their
    // generic wording.
    auto check = [](DeviceFault fault) {
        DeviceCheck made;
        made.fault = fault;
        return made;
    };
    Case cases[] = {
        {check(DeviceFault::kNone), {}},
        {check(DeviceFault::kMissing), {"ttyUSB0: no such device: check the name, and that the adapter is plugged in"}},
        {check(DeviceFault::kPermission),
         {"ttyUSB0: permission denied",
          "serial devices are usually given to the group dialout: add your user to it "
          "(sudo usermod -aG dialout $USER), then log in again"}},
        {check(DeviceFault::kBusy), {"ttyUSB0: busy: another process holds it"}},
        {check(DeviceFault::kAccessDenied),
         {"ttyUSB0: access denied: another program holds the port, or you may not use it"}},
        {check(DeviceFault::kNotSerial), {"ttyUSB0: not a serial device"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceFaultHint("ttyUSB0", c.check), c.lines) << static_cast<int>(c.check.fault);
    }

    using Lines = std::vector<std::string>;
    // With path and group known, the first line puts the path in parentheses after the name, and
    // the group found replaces dialout in the advice.
    DeviceCheck found = check(DeviceFault::kPermission);
    found.path = "/dev/ttyUSB0";
    found.group = "uucp";
    EXPECT_EQ(DeviceFaultHint("ttyUSB0", found),
              (Lines{"ttyUSB0 (/dev/ttyUSB0): permission denied: the device belongs to the group uucp",
                     "add your user to the group uucp (sudo usermod -aG uucp $USER), then log in again"}));
    // When an owner is known but no group, the first line says only the owner may open the device,
    // and the advice falls back to the dialout group.
    found = check(DeviceFault::kPermission);
    found.owner = "root";  // the group may not open it: joining it would not help
    const Lines ownerOnly = DeviceFaultHint("/dev/ttyS0", found);
    ASSERT_EQ(ownerOnly.size(), 2u);
    EXPECT_EQ(ownerOnly[0], "/dev/ttyS0: permission denied: only its owner, root, may open it");
    EXPECT_NE(ownerOnly[1].find("usermod -aG dialout"), std::string::npos);

    // A path equal to the name is not repeated. Lock holders follow "held by" and other openers
    // follow "also open in". Without holders, the generic "another process holds it" is followed
    // by "open in".
    found = check(DeviceFault::kBusy);
    found.path = "./ttyV0";  // the path is the name: said once
    found.holders = {"pid 42 (minicom)"};
    found.users = {"pid 7 (sim)", "pid 8 (cat)"};
    EXPECT_EQ(DeviceFaultHint("./ttyV0", found),
              Lines{"./ttyV0: busy: held by pid 42 (minicom); also open in pid 7 (sim), pid 8 (cat)"});
    found.holders.clear();
    EXPECT_EQ(DeviceFaultHint("./ttyV0", found),
              Lines{"./ttyV0: busy: another process holds it; open in pid 7 (sim), pid 8 (cat)"});

    // kind is appended after "not a serial device", while for kOther the detail alone follows the
    // name.
    found = check(DeviceFault::kNotSerial);
    found.kind = "a regular file";
    EXPECT_EQ(DeviceFaultHint("./pw", found), Lines{"./pw: not a serial device: it is a regular file"});
    found = check(DeviceFault::kOther);
    found.detail = "Input/output error";
    EXPECT_EQ(DeviceFaultHint("COM3", found), Lines{"COM3: Input/output error"});
}

// ---- real checks

struct TempFolder {
    std::string path;
    // path stays empty when mkdtemp fails, and each test asserts it is not.
    TempFolder() {
        char pattern[] = "/tmp/lumhost-fault-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    // The shell removes the folder and all it holds. The path is quoted because it goes through a
    // shell.
    ~TempFolder() {
        if (!path.empty()) (void)system(("rm -rf '" + path + "'").c_str());
    }
};

// A pseudo-terminal; `slave` is the path of its device.
struct PseudoTerminal {
    int master = -1;
    std::string slave;
    // slave stays empty on any failure, and the tests assert it is not. Only the master stays open
    // in this process, so checks open the slave by its path.
    PseudoTerminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        const char* name = ptsname(master);
        if (name != nullptr) slave = name;
    }
    ~PseudoTerminal() {
        if (master >= 0) close(master);
    }
};

// Opens the device, tries a non-blocking exclusive flock, and closes it, which releases the lock
// again. true means no other open file held an flock on the device.
bool TakeLockNow(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return locked;
}

// A bare name is looked for under /dev, links are followed, "NUL" means /dev/null, and a directory
// or regular file is named by its kind.
TEST(DeviceCheck, MissingRegularFileAndNullDeviceUnderAnotherName) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const DeviceCheck missing = CheckDevice(folder.path + "/ttyNone");
    EXPECT_EQ(missing.fault, DeviceFault::kMissing);
    // Only the path that was built is checked, not whether such a device exists.
    EXPECT_EQ(CheckDevice("ttyLumhostNone9").path, "/dev/ttyLumhostNone9") << "a bare name is looked for under /dev/";

    const std::string file = folder.path + "/plain";
    ASSERT_EQ(system(("echo text >'" + file + "'").c_str()), 0);
    const DeviceCheck regular = CheckDevice(file);
    EXPECT_EQ(regular.fault, DeviceFault::kNotSerial);
    EXPECT_EQ(regular.kind, "a regular file");

    const std::string link = folder.path + "/nl";
    ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
    const DeviceCheck null = CheckDevice(link);
    EXPECT_EQ(null.fault, DeviceFault::kNotSerial);
    EXPECT_EQ(null.path, "/dev/null") << "the link is followed to what it names";
    EXPECT_EQ(null.kind, "a character device that is no terminal");
    EXPECT_EQ(CheckDevice("NUL").path, "/dev/null");
    EXPECT_EQ(CheckDevice(folder.path).kind, "a directory");
}

// The lock can be taken after the check, so CheckDevice closed the device and released its lock.
TEST(DeviceCheck, AFreeTerminalOpensAndIsLeftFree) {
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.slave.empty());
    const DeviceCheck check = CheckDevice(terminal.slave);
    EXPECT_EQ(check.fault, DeviceFault::kNone);
    EXPECT_TRUE(TakeLockNow(terminal.slave)) << "the check keeps neither the device nor its lock";
}

// The child reports 'L' (locked) or 'F' on ready, then blocks on release until the parent closes
// its write end. alarm(30) ends the child if that never happens.
TEST(DeviceCheck, ATerminalAnotherProcessLocksIsBusyAndNamesIt) {
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.slave.empty());
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Holds the device as the driver does until the test lets go, at most 30 s.
        alarm(30);
        close(ready[0]);
        close(release[1]);
        const int fd = open(terminal.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const char locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'L' : 'F';
        if (write(ready[1], &locked, 1) != 1) _exit(1);
        char byte = 0;
        // Retries reads cut short by a signal. read returns 0 once the parent closes release[1].
        while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    // The parent closes the ends it does not use, so that closing release[1] gives the child
    // end-of-file.
    close(ready[1]);
    close(release[0]);
    pollfd waiting{ready[0], POLLIN, 0};
    char locked = 0;
    const bool heard = poll(&waiting, 1, 10000) == 1 && read(ready[0], &locked, 1) == 1;

    // The check runs while the child still holds the lock. The child is then released and reaped
    // before any assertion, so a failed ASSERT cannot leave it waiting.
    const DeviceCheck check = CheckDevice(terminal.slave);

    close(release[1]);
    close(ready[0]);
    int status = 0;
    waitpid(holder, &status, 0);
    ASSERT_TRUE(heard && locked == 'L') << "the holding process could not lock " << terminal.slave;
    EXPECT_EQ(check.fault, DeviceFault::kBusy);
    const std::string named = "pid " + std::to_string(holder) + " (";
    ASSERT_EQ(check.holders.size(), 1u);
    EXPECT_EQ(check.holders[0].rfind(named, 0), 0u) << check.holders[0];
    // The test process holds only the master, so no other opener of the slave should be listed.
    EXPECT_TRUE(check.users.empty()) << "the test itself holds only the master: " << check.users.size();
    // After waitpid the child's descriptor is closed, and its flock with it.
    EXPECT_TRUE(TakeLockNow(terminal.slave)) << "free again once the holder ended";
}

// Root ignores exclusive use and file modes: a child that checks as a user
// must become one. Keeps /proc/PID/fd readable by that user (setuid makes a
// process undumpable).
bool BecomeUnprivileged() {
    // Non-root callers already check as a user. Groups and gid are changed before the uid, because
    // after setuid the process may no longer change them.
    if (geteuid() != 0) return true;
    constexpr uid_t kNobody = 65534;
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 && prctl(PR_SET_DUMPABLE, 1) == 0;
}

// Reads what a child writes until it closes the pipe, at most 10 s.
std::string ReadAll(int fd) {
    // Returns whatever arrived so far on a 10 s silence, end-of-file or error. Reads cut short by
    // a signal are retried.
    std::string text;
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 10000) != 1) return text;
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Uses three pipes: ready and release as in the lock test, plus result, which carries the checker
// child's outcome as "fault|holder count|user|user…".
TEST(DeviceCheck, ATerminalInExclusiveUseIsBusyAndNamesWhoHasItOpen) {
    // A terminal program sets TIOCEXCL: the open itself fails with EBUSY, and
    // no lock names the holder; /proc still shows who has the device open.
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.slave.empty());
    // Mode 0666 lets the holder open the slave after it drops to the unprivileged user.
    ASSERT_EQ(chmod(terminal.slave.c_str(), 0666), 0);
    int ready[2];
    int release[2];
    int result[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    ASSERT_EQ(pipe(result), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        alarm(30);
        close(ready[0]);
        close(release[1]);
        // The holder keeps no end of result. If it kept the write end, the parent's ReadAll would
        // wait for the holder, which in turn waits for release.
        close(result[0]);
        close(result[1]);
        // If the holder cannot drop privileges, it reports 'F' and the test fails below.
        const int fd = BecomeUnprivileged() ? open(terminal.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
        const char exclusive = fd >= 0 && ioctl(fd, TIOCEXCL) == 0 ? 'X' : 'F';
        if (write(ready[1], &exclusive, 1) != 1) _exit(1);
        char byte = 0;
        while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    pollfd waiting{ready[0], POLLIN, 0};
    char exclusive = 0;
    const bool heard = poll(&waiting, 1, 10000) == 1 && read(ready[0], &exclusive, 1) == 1;

    // The checker is forked only after the holder confirms exclusive use. It drops to the
    // unprivileged user, because root ignores TIOCEXCL, then writes its result and exits.
    const pid_t checker = heard && exclusive == 'X' ? fork() : -1;
    if (checker == 0) {
        alarm(30);
        close(result[0]);
        std::string text = "unprivileged failed";
        if (BecomeUnprivileged()) {
            const DeviceCheck check = CheckDevice(terminal.slave);
            // Encodes the fault as its number, then the holder count, then each user, all
            // separated by '|'.
            text = std::to_string(static_cast<int>(check.fault)) + "|" + std::to_string(check.holders.size());
            for (const std::string& user : check.users) text += "|" + user;
        }
        (void)!write(result[1], text.data(), text.size());
        _exit(0);
    }
    // Without this close, ReadAll would never see end-of-file, because the parent would still hold
    // the write end.
    close(result[1]);
    // The result is read first. Only then is the holder released and both children reaped, before
    // any assertion can return.
    const std::string checked = checker > 0 ? ReadAll(result[0]) : std::string();
    close(result[0]);
    close(release[1]);
    close(ready[0]);
    int status = 0;
    if (checker > 0) waitpid(checker, &status, 0);
    waitpid(holder, &status, 0);
    ASSERT_TRUE(heard && exclusive == 'X') << "the holding process could not take " << terminal.slave;
    // With a holder of pid 1234, the text must begin with the busy code followed by "|0|pid 1234
    // (": busy, no lock holder, and the holder listed first among the users.
    const std::string busyWithoutLock = std::to_string(static_cast<int>(DeviceFault::kBusy)) + "|0|";
    const std::string named = "pid " + std::to_string(holder) + " (";
    EXPECT_EQ(checked.rfind(busyWithoutLock + named, 0), 0u) << checked;
}

TEST(DeviceCheck, ATerminalTheUserMayNotOpen) {
    if (geteuid() == 0) GTEST_SKIP() << "root opens the device whatever its mode: shown through the mapping above";
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.slave.empty());
    // With mode 0, neither owner nor group may open the device, so no group is offered as advice
    // and the owner is named.
    ASSERT_EQ(chmod(terminal.slave.c_str(), 0), 0);
    DeviceCheck check = CheckDevice(terminal.slave);
    EXPECT_EQ(check.fault, DeviceFault::kPermission);
    EXPECT_EQ(check.group, "") << "the group may not open it either";
    EXPECT_FALSE(check.owner.empty());
    // Mode 0060 gives read and write to the group only, so the check names that group.
    ASSERT_EQ(chmod(terminal.slave.c_str(), 0060), 0);  // the group's, not the owner's
    check = CheckDevice(terminal.slave);
    EXPECT_EQ(check.fault, DeviceFault::kPermission);
    EXPECT_FALSE(check.group.empty());
}

}  // namespace
}  // namespace lumhost
