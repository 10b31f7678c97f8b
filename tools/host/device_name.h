// Fitting a device name into the driver's 11-character name field.
#pragma once

#include <string>

namespace lumhost {

constexpr std::size_t kMaxDeviceName = 11;

enum class DeviceNaming { kPosix, kWin32 };

struct DeviceName {
    bool ok = false;
    std::string name;   // what the driver is given
    std::string note;   // how a longer name was fitted; empty when unchanged
    std::string error;  // why the name cannot be used
};

// Linux: a name that fits is used as it stands (a path, a bare name the
// driver looks up under /dev/, COMn, NUL). A longer one is followed to the
// file it names (`canonical`, empty when it does not exist): that path if
// it fits, else its bare name when it lies directly under /dev/. Nothing is
// created on the way.
// Windows: COMn and COMn: (any case) become COMn for COM1 to COM9 and
// \\.\COMn from COM10 up, the form CreateFile needs for them; other names
// must fit.
DeviceName FitDeviceName(const std::string& requested, const std::string& canonical, DeviceNaming naming);

// The same with the canonical path taken from the file system.
DeviceName ResolveDeviceName(const std::string& requested);

// Linux: the file the driver opens for a name it was given: NUL is
// /dev/null, a name with a slash a path, COMn /dev/ttyS(n-1), any other
// name one under /dev/.
std::string DriverDevicePath(const std::string& name);

}  // namespace lumhost
