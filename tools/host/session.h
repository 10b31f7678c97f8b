// One station as lumhost drives it: the driver loaded, the context block,
// the init file, the translator simulator when asked for, the device, and
// the end of it all.
#pragma once

#include <cstdint>
#include <string>

#include "driver.h"
#include "exit_codes.h"
#include "options.h"
#include "output.h"
#include "platform.h"

namespace lumhost {

struct HostSession {
    Options options;
    Driver driver;
    Station station;
    int translator = 0;  // as the driver read it from the init file
    SimulatorRun simulator;
    std::string shortLink;    // a link lumhost made to a simulator device with a long name
    std::string device;       // the name the driver opened
    std::string openFailure;  // OpenLine failed: why, in one line
};

// Loads the driver and reports failures; kExitDone or an exit code.
int LoadSessionDriver(const Options& options, HostSession& session);

// Loads the driver, allocates the station, prepares the init file and runs
// ColdStart without a device, which reads the init file: afterwards the
// translator kind is known and tag addresses can be parsed. Says which init
// file was used. Returns kExitDone or an exit code.
int BeginStation(const Options& options, HostSession& session);

// Starts the simulator (--simulate) or fits the device name, then runs
// ColdStart with the device. Returns kExitDone or an exit code.
int OpenLine(HostSession& session);

// ColdStart again after OpenLine could not open the device (a poll waiting
// for its adapter): the name resolved afresh. False with the cause in one
// line in `why`; the driver's log stays unshown.
bool RetryOpenLine(HostSession& session, std::string& why);

// After the driver failed to open the device with result 2 (it logs only
// that it failed): tries the device and says why on standard error, in one
// or two lines; nothing when the device opens now.
void ExplainDeviceFailure(const HostSession& session);

// EndLum when the device is open, then ends the simulator and frees the
// station. Returns kExitDone, or kExitDeviceFailure when closing failed.
int EndStation(HostSession& session);

// SingleParse (count ignored) or BlockParse (count 84) of `address`. Fields
// the driver leaves alone keep kUntouched.
ParsedTag ParseTag(HostSession& session, std::int32_t command, const std::string& address);

// The unit an address names: the digit's value on a YORK TALK comms
// TRANSLATOR (whose parse gives its character code), the number on an XL.
int AddressedUnit(int translator, std::int32_t parsedUnit);

// What to check after a failure, for messages.
std::string LineHint(const HostSession& session);

}  // namespace lumhost
