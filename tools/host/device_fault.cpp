/*
 * Turns an error code from a device check into a DeviceFault, and a fault into lines of advice.
 * PosixFault reads errno values separately for each check step, and Win32Fault reads GetLastError
 * codes. DeviceFaultHint builds the lines from the fault and from what the check gathered: path,
 * group or owner, holders and users, kind and detail.
 */
#include "device_fault.h"

#include <cerrno>

namespace lumhost {
namespace {

// GetLastError codes, written out so that the mapping builds and is tested
// on Linux too.
constexpr unsigned long kWin32FileNotFound = 2;
constexpr unsigned long kWin32PathNotFound = 3;
constexpr unsigned long kWin32AccessDenied = 5;
constexpr unsigned long kWin32SharingViolation = 32;

constexpr const char* kSerialGroup = "dialout";  // Debian's and most distributions' group of serial devices

// Joins items with ", ": {"a", "b"} gives "a, b" and an empty list gives "".
std::string List(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

}  // namespace

// The same errno can mean different things at different steps, so each step has its own mapping.
// Any unlisted code, or an unknown step, gives kOther.
DeviceFault PosixFault(CheckStep step, int error) {
    switch (step) {
        case CheckStep::kOpen:
            // ENXIO and ENODEV: a device node with no device behind it, such
            // as an unplugged adapter's.
            if (error == ENOENT || error == ENOTDIR || error == ENXIO || error == ENODEV) return DeviceFault::kMissing;
            if (error == EACCES || error == EPERM) return DeviceFault::kPermission;
            // EBUSY: another opener set TIOCEXCL, which holds against all but root.
            if (error == EBUSY) return DeviceFault::kBusy;
            if (error == EISDIR) return DeviceFault::kNotSerial;
            return DeviceFault::kOther;
        case CheckStep::kLock:
            // At the lock step, only EWOULDBLOCK counts as busy.
            if (error == EWOULDBLOCK) return DeviceFault::kBusy;
            return DeviceFault::kOther;
        case CheckStep::kTerminal:
            // At the terminal step, ENOTTY and EINVAL both mean the node cannot serve as a serial
            // device.
            if (error == ENOTTY || error == EINVAL) return DeviceFault::kNotSerial;
            return DeviceFault::kOther;
    }
    return DeviceFault::kOther;
}

// Access denied gets its own fault, because its hint cannot tell a held port from a forbidden one.
DeviceFault Win32Fault(unsigned long error) {
    switch (error) {
        case kWin32FileNotFound:
        case kWin32PathNotFound: return DeviceFault::kMissing;
        case kWin32AccessDenied: return DeviceFault::kAccessDenied;
        case kWin32SharingViolation: return DeviceFault::kBusy;
        default: return DeviceFault::kOther;
    }
}

std::vector<std::string> DeviceFaultHint(const std::string& device, const DeviceCheck& check) {
    // Shows the device as given and adds the resolved path only when it differs: device "port"
    // with path "/real" gives "port (/real)".
    const std::string shown = check.path.empty() || check.path == device ? device : device + " (" + check.path + ")";
    switch (check.fault) {
        case DeviceFault::kNone: return {};
        case DeviceFault::kMissing:
            return {shown + ": no such device: check the name, and that the adapter is plugged in"};
        case DeviceFault::kPermission: {
            // With the device's group known, the advice names that group. Otherwise it falls back
            // to kSerialGroup and names the owner if known.
            if (!check.group.empty()) {
                return {shown + ": permission denied: the device belongs to the group " + check.group,
                        "add your user to the group " + check.group + " (sudo usermod -aG " + check.group +
                            " $USER), then log in again"};
            }
            const std::string group = kSerialGroup;
            const std::string owner = check.owner.empty() ? "" : ": only its owner, " + check.owner + ", may open it";
            return {shown + ": permission denied" + owner, "serial devices are usually given to the group " + group +
                                                               ": add your user to it (sudo usermod -aG " + group +
                                                               " $USER), then log in again"};
        }
        case DeviceFault::kBusy: {
            // Holders {"a"} and users {"b"} give "busy: held by a; also open in b". Without
            // holders it reads "another process holds it; open in b".
            std::string line = shown + ": busy: ";
            line += check.holders.empty() ? "another process holds it" : "held by " + List(check.holders);
            if (!check.users.empty()) {
                line += (check.holders.empty() ? "; open in " : "; also open in ") + List(check.users);
            }
            return {line};
        }
        case DeviceFault::kAccessDenied:
            return {shown + ": access denied: another program holds the port, or you may not use it"};
        case DeviceFault::kNotSerial:
            return {shown + ": not a serial device" + (check.kind.empty() ? std::string() : ": it is " + check.kind)};
        // kOther passes the check's own detail through unchanged.
        case DeviceFault::kOther: return {shown + ": " + check.detail};
    }
    return {};
}

}  // namespace lumhost
