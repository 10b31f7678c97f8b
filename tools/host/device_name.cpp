/*
 * Fits a device name the user gives into the driver's name field of kMaxDeviceName characters, and
 * maps a name the driver was given back to the file it opens. ResolveDeviceName reads the
 * canonical path from the file system only for a name that is too long. FitDeviceName then applies
 * either the Linux rules (FitPosix) or the Windows COM rules (FitWin32), each giving ok with a
 * name and an optional note, or an error. DriverDevicePath stands apart from these and follows the
 * driver's own lookup: NUL, a path, COMn or a bare name under /dev/.
 */
#include "device_name.h"

#include "platform.h"

namespace lumhost {
namespace {

const char kDeviceFolder[] = "/dev/";

// ASCII letters only, so the result does not depend on the locale.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// COM followed by 1 to 4 digits, any case; `number` gets the digits (the
// driver takes 1 to 3 of them, without a leading zero, on Linux).
bool IsComName(const std::string& name, std::string& number) {
    // "COM" plus 1 to 4 further characters gives sizes 4 to 7, so "COM" alone and "COM12345" fail
    // here before any digit is looked at; callers read `number` only when this returns true.
    if (name.size() < 4 || name.size() > 7) return false;
    if (Upper(name[0]) != 'C' || Upper(name[1]) != 'O' || Upper(name[2]) != 'M') return false;
    number = name.substr(3);
    return number.find_first_not_of("0123456789") == std::string::npos;
}

// Counts the resolved name when there is one, since that is what would be handed on: a link that
// leads to /dev/ttyUSB0 reports 12 characters against the 11 held.
std::string TooLong(const std::string& requested, const std::string& resolved) {
    std::string text = "the device name " + requested;
    if (!resolved.empty() && resolved != requested) text += " (" + resolved + ")";
    text += " has " + std::to_string((resolved.empty() ? requested : resolved).size()) +
            " characters; the driver holds " + std::to_string(kMaxDeviceName);
    return text;
}

// Tries in order the name as given, the followed path, then the bare name under /dev/, and the
// first that fits wins; a short name is never followed, even when it is a link.
DeviceName FitPosix(const std::string& requested, const std::string& canonical) {
    DeviceName result;
    if (requested.size() <= kMaxDeviceName) {
        result.ok = true;
        result.name = requested;
        return result;
    }
    if (canonical.empty()) {
        result.error = TooLong(requested, "") + ", and it names no file that could be followed to a shorter name";
        return result;
    }
    if (canonical.size() <= kMaxDeviceName) {
        result.ok = true;
        result.name = canonical;
        result.note = requested + " is " + canonical;
        return result;
    }
    const std::string folder(kDeviceFolder);
    // Example: a /dev/serial/by-id/... link resolving to /dev/ttyUSB0 (12 characters) is still too
    // long, but its bare name ttyUSB0 (7) fits, and the driver looks that up under /dev/.
    if (canonical.compare(0, folder.size(), folder) == 0) {
        // A bare name this long is never one the driver reads as COMn or NUL.
        const std::string bare = canonical.substr(folder.size());
        // A bare name with a slash would be taken as a path (see DriverDevicePath) rather than
        // looked up under /dev/, so /dev/pts/3 cannot be shortened this way.
        if (!bare.empty() && bare.size() <= kMaxDeviceName && bare.find('/') == std::string::npos) {
            result.ok = true;
            result.name = bare;
            result.note = requested + " is " + canonical + ", given to the driver as " + bare;
            return result;
        }
    }
    // Nothing fits, so the result keeps ok false and no name, and the hint suggests a link whose
    // own path fits.
    result.error = TooLong(requested, canonical) + ": make a short link to it, e.g. ln -s " + canonical +
                   " ./ttyV0, and give --device ./ttyV0";
    return result;
}

DeviceName FitWin32(const std::string& requested) {
    DeviceName result;
    std::string number;
    // The DOS form with a colon (COM3:, COM12:) names the same port.
    const bool colon = requested.size() > 1 && requested.back() == ':';
    const std::string port = colon ? requested.substr(0, requested.size() - 1) : requested;
    // A leading zero (COM0, COM03) is not read as a port, so such a name falls through to the
    // length rule and is passed on unchanged.
    if (IsComName(port, number) && number[0] != '0') {
        result.ok = true;
        // Example: com12: loses its colon, and its two digits give \\.\COM12 with a note; COM3:
        // gives COM3 with no note. The prefix is always written in upper case.
        if (number.size() >= 2) {
            // Only COM1 to COM9 are reserved names; higher ports need the device namespace.
            result.name = "\\\\.\\COM" + number;
            result.note = requested + " is opened as " + result.name;
        } else {
            result.name = "COM" + number;
        }
        return result;
    }
    if (requested.size() <= kMaxDeviceName) {
        result.ok = true;
        result.name = requested;
        return result;
    }
    result.error = TooLong(requested, "") + ": give COMn (COM10 and up are opened as \\\\.\\COMn)";
    return result;
}

}  // namespace

DeviceName FitDeviceName(const std::string& requested, const std::string& canonical, DeviceNaming naming) {
    // An empty name is refused for both namings before the naming-specific rules run.
    if (requested.empty()) {
        DeviceName result;
        result.error = "no device name";
        return result;
    }
    return naming == DeviceNaming::kWin32 ? FitWin32(requested) : FitPosix(requested, canonical);
}

DeviceName ResolveDeviceName(const std::string& requested) {
#if defined(_WIN32)
    return FitDeviceName(requested, std::string(), DeviceNaming::kWin32);
#else
    // Only a name over kMaxDeviceName is followed, so a name that fits is used even when it names
    // no file.
    const std::string canonical = requested.size() > kMaxDeviceName ? CanonicalPath(requested) : std::string();
    return FitDeviceName(requested, canonical, DeviceNaming::kPosix);
#endif
}

// The order matters: NUL (exact case) and any name with a slash are settled before COM names are
// tried.
std::string DriverDevicePath(const std::string& name) {
    if (name == "NUL") return "/dev/null";
    if (name.find('/') != std::string::npos) return name;
    std::string number;
    // Case-insensitive, 1 to 3 digits, no leading zero, so value is at least 1. COM3 and com3 give
    // /dev/ttyS2, and COM10 gives /dev/ttyS9, while COM0 and COM1000 fall through to /dev/COM0 and
    // /dev/COM1000.
    if (IsComName(name, number) && number.size() <= 3 && number[0] != '0') {
        unsigned value = 0;
        for (char digit : number) value = value * 10 + static_cast<unsigned>(digit - '0');
        return "/dev/ttyS" + std::to_string(value - 1);
    }
    return kDeviceFolder + name;
}

}  // namespace lumhost
