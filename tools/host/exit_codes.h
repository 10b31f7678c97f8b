// lumhost's exit status and the outcome each record carries.
#pragma once

namespace lumhost {

constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;        // the driver refused the address, point or value (result 1, nothing sent)
constexpr int kExitLineFailure = 2;    // the translator did not answer as it should, or a read's lines moved
constexpr int kExitDeviceFailure = 3;  // the device could not be opened or closed, or its name is unusable
constexpr int kExitLibrary = 4;        // the driver library could not be loaded
constexpr int kExitSimulator = 5;      // the translator simulator could not be started
constexpr int kExitUsage = 64;         // the command line is wrong
constexpr int kExitOutput = 74;        // standard output or the station's init file could not be written
constexpr int kExitInterrupted = 130;  // Ctrl-C ended read, write or demo before its work was done

// What became of one driver command, as records show it.
// kMoved: the driver read the unit (result 0) but its monitor lines stand
// in other slots than they belong in, so its values are not the unit's.
enum class Outcome { kOk, kRefused, kLineFailure, kDeviceFailure, kMoved };

// "ok", "refused", "line_failure", "device_failure", "moved".
const char* OutcomeName(Outcome outcome);
int ExitCodeFor(Outcome outcome);

}  // namespace lumhost
