// Device names that do not fit the driver's 11 characters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "device_name.h"

namespace lumhost {
namespace {

TEST(DeviceName, PosixNamesThatFitAreUsedAsTheyStand) {
    for (const char* name : {"/dev/ttyS0", "ttyUSB0", "./ttyV0", "COM1", "NUL", "/dev/pts/12"}) {
        // Each name here is at most 11 characters, with "/dev/pts/12" exactly 11, so FitDeviceName
        // hands it back unchanged with an empty note, whatever kind of name it is.
        const DeviceName fitted = FitDeviceName(name, "", DeviceNaming::kPosix);
        EXPECT_TRUE(fitted.ok) << name;
        EXPECT_EQ(fitted.name, name);
        EXPECT_EQ(fitted.note, "");
    }
}

TEST(DeviceName, PosixLongNamesFollowedToAShortOne) {
    struct Case {
        const char* canonical;
        const char* name;  // nullptr: refused
    };
    // Each canonical path stands for what the long by-id link resolves to. A path of up to 11
    // characters is used whole, as "/dev/pts/7" is at 10. A longer path is cut to its bare name
    // only when it lies directly under /dev/ and that name fits. "COM1234" passes because
    // DriverDevicePath sends four-digit COM names back to /dev/ rather than to a ttyS device.
    const Case cases[] = {
        {"/dev/ttyUSB0", "ttyUSB0"},  // by-id link to an adapter: bare name under /dev/
        {"/dev/ttyACM12", "ttyACM12"},
        {"/dev/pts/7", "/dev/pts/7"},  // fits as a path
        {"/dev/pts/123", nullptr},     // in a folder below /dev/: no bare name
        {"/dev/COM1234", "COM1234"},   // four digits: not a COMn name to the driver
        {"/dev/a-very-long-adapter", nullptr},
        {"/home/op/links/tty", nullptr},
        {"", nullptr},  // names nothing
    };
    const std::string requested = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1234-if00-port0";
    for (const Case& c : cases) {
        // The requested name is the same long link each time; only the canonical path it resolves
        // to changes.
        const DeviceName fitted = FitDeviceName(requested, c.canonical, DeviceNaming::kPosix);
        if (c.name == nullptr) {
            EXPECT_FALSE(fitted.ok) << c.canonical;
            // A refusal always names the 11-character limit, while an accepted name carries a note
            // quoting the path it came from.
            EXPECT_NE(fitted.error.find("11"), std::string::npos) << fitted.error;
        } else {
            EXPECT_TRUE(fitted.ok) << c.canonical;
            EXPECT_EQ(fitted.name, c.name);
            EXPECT_NE(fitted.note.find(c.canonical), std::string::npos) << fitted.note;
        }
    }
    // For a device in a folder below /dev/, the refusal also suggests a symbolic link with a short
    // name, quoting the canonical path in the ln -s command.
    EXPECT_NE(FitDeviceName(requested, "/dev/pts/123", DeviceNaming::kPosix).error.find("ln -s /dev/pts/123"),
              std::string::npos);
}

TEST(DeviceName, Win32ComNames) {
    struct Case {
        const char* requested;
        const char* name;  // nullptr: refused
    };
    const Case cases[] = {
        {"COM7", "COM7"},
        {"com7", "COM7"},
        {"COM3:", "COM3"},
        {"COM12", "\\\\.\\COM12"},
        {"COM12:", "\\\\.\\COM12"},
        {"com123:", "\\\\.\\COM123"},
        {"com255", "\\\\.\\COM255"},
        {"\\\\.\\COM12", "\\\\.\\COM12"},
        {"NUL", "NUL"},
        {"COM10000", "COM10000"},  // too long as \\.\COM10000: left for the system to refuse
        {"\\\\.\\COM12345", nullptr},
        {"COM12345678:", nullptr},
    };
    for (const Case& c : cases) {
        const DeviceName fitted = FitDeviceName(c.requested, "", DeviceNaming::kWin32);
        EXPECT_EQ(fitted.ok, c.name != nullptr) << c.requested;
        if (c.name != nullptr) {
            EXPECT_EQ(fitted.name, c.name) << c.requested;
            // Every accepted name, prefixed or not, must fit within kMaxDeviceName.
            EXPECT_LE(fitted.name.size(), kMaxDeviceName);
        }
    }
}

// "NUL" maps to /dev/null, a name with a slash to itself, and any other bare name to /dev/NAME.
// COMn with one to three digits and no leading zero, in either case, becomes /dev/ttyS(n-1): COM1
// is ttyS0 and com12 is ttyS11. COM1000, COM01 and lower-case "nul" fall through to /dev/.
TEST(DeviceName, TheFileTheDriverOpensForAName) {
    const std::pair<const char*, const char*> cases[] = {
        {"NUL", "/dev/null"},        {"./ttyV0", "./ttyV0"},      {"/dev/pts/3", "/dev/pts/3"},
        {"ttyUSB0", "/dev/ttyUSB0"}, {"COM1", "/dev/ttyS0"},      {"com12", "/dev/ttyS11"},
        {"COM999", "/dev/ttyS998"},  {"COM1000", "/dev/COM1000"},  // four digits: a bare name
        {"COM01", "/dev/COM01"},     {"nul", "/dev/nul"},
    };
    for (const auto& c : cases) EXPECT_EQ(DriverDevicePath(c.first), c.second) << c.first;
}

TEST(DeviceName, ResolvesARealLink) {
    // mkdtemp writes the created directory's name over the Xs in pattern, so every later use of
    // pattern names that directory.
    char pattern[] = "/tmp/lumhost-device-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string link = std::string(pattern) + "/a-link-with-a-long-name";
    ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
    // The link's own path is longer than 11 characters, but it resolves to /dev/null, which fits;
    // a path naming nothing fails instead of being passed on.
    const DeviceName fitted = ResolveDeviceName(link);
    EXPECT_TRUE(fitted.ok) << fitted.error;
    EXPECT_EQ(fitted.name, "/dev/null");
    const DeviceName missing = ResolveDeviceName(std::string(pattern) + "/no-such-device-here");
    EXPECT_FALSE(missing.ok);
    unlink(link.c_str());
    rmdir(pattern);
}

}  // namespace
}  // namespace lumhost
