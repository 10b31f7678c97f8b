// Why a device could not be opened. The driver only says that it failed
// ("Fail to open ..."); lumhost tries the device itself (CheckDevice in
// platform.h), and these pure functions turn what the system said into the
// cause and the words for the user.
#pragma once

#include <string>
#include <vector>

namespace lumhost {

enum class DeviceFault {
    kNone,          // the device opened: nothing to add to the driver's failure
    kMissing,       // no such device (or no device behind its name)
    kPermission,    // the user may not open it
    kBusy,          // another process holds it
    kAccessDenied,  // Windows: busy, or the user may not open it; the system does not say which
    kNotSerial,     // it opens, but is no terminal: a regular file, /dev/null under another name
    kOther,         // anything else: the system's own words
};

// What the Linux check was doing when the system refused.
enum class CheckStep {
    kOpen,      // stat and open with O_RDWR | O_NOCTTY | O_NONBLOCK
    kLock,      // flock(LOCK_EX | LOCK_NB), as the driver takes it
    kTerminal,  // tcgetattr
};

// The cause behind an errno at a step of the Linux check.
DeviceFault PosixFault(CheckStep step, int error);
// The cause behind CreateFileA's GetLastError().
DeviceFault Win32Fault(unsigned long error);

struct DeviceCheck {
    DeviceFault fault = DeviceFault::kNone;
    std::string path;    // the file the driver opens for the name, when it differs from it
    std::string detail;  // kOther: the system's message
    // kPermission, when known: the device's group if the group may read and
    // write it, else its owner, the only one who may.
    std::string group;
    std::string owner;
    std::string kind;  // kNotSerial: what the file is instead ("a regular file")
    // kBusy, where the system tells: "pid 4242 (minicom)" for the processes
    // holding its lock, and for the others that have it open.
    std::vector<std::string> holders;
    std::vector<std::string> users;
};

// One or two lines for standard error that say the cause; none for kNone.
std::vector<std::string> DeviceFaultHint(const std::string& device, const DeviceCheck& check);

}  // namespace lumhost
