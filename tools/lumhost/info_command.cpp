#include <cstdio>

#include "commands.h"
#include "cp437.h"
#include "exit_codes.h"
#include "session.h"
#include "station_io.h"

namespace lumhost {

int RunInfo(const Options& options) {
    HostSession session;
    const int loaded = LoadSessionDriver(options, session);
    if (loaded != kExitDone) return loaded;
    const DriverInfo& info = session.driver.info;
    char text[512];
    std::string out = Cp437ToUtf8(info.banner != nullptr ? info.banner : "") + "\n";
    std::snprintf(text, sizeof text,
                  "equipment:      %s\n"
                  "station block:  %d bytes\n"
                  "default line:   %u baud, %u data bits, stop bits code %u, parity code %u\n",
                  info.equipmentName != nullptr ? info.equipmentName : "", info.contextSize, info.defaultBaud,
                  info.defaultDataBits, info.defaultStopBits, info.defaultParity);
    out += text;
    return WriteOut(out) ? kExitDone : kExitOutput;
}

}  // namespace lumhost
