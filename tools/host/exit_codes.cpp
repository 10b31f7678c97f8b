/*
 * Maps each record outcome to its status name and to the process exit code; kMoved shares
 * kExitLineFailure (2) with a line failure.
 */
#include "exit_codes.h"

namespace lumhost {

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::kOk: return "ok";
        case Outcome::kRefused: return "refused";
        case Outcome::kLineFailure: return "line_failure";
        case Outcome::kDeviceFailure: return "device_failure";
        case Outcome::kMoved: return "moved";
    }
    // Reached only by a value outside the enum, as is the fallback in ExitCodeFor.
    return "unknown";
}

int ExitCodeFor(Outcome outcome) {
    switch (outcome) {
        case Outcome::kOk: return kExitDone;
        case Outcome::kRefused: return kExitRefused;
        case Outcome::kLineFailure: return kExitLineFailure;
        case Outcome::kDeviceFailure: return kExitDeviceFailure;
        case Outcome::kMoved: return kExitLineFailure;
    }
    return kExitLineFailure;
}

}  // namespace lumhost
