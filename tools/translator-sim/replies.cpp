#include "replies.h"

#include <cstdio>

namespace translator_sim {
namespace {

// Two-digit fields keep every reply at its fixed length; larger numbers are
// shown by their last two digits, as a two-column display would.
int TwoDigits(int number) {
    if (number < 0) number = -number;
    return number % 100;
}

}  // namespace

std::string OpenLinkReply(int bus, int chiller) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "\n\rOPENING LINK TO CHILLER %02d,%02d\n\rCHILLER HAS ANSWERED\n\rENTER LINK PASSWORD",
                  TwoDigits(bus), TwoDigits(chiller));
    return text;
}

std::string CloseLinkReply(int bus, int chiller) {
    char text[128];
    std::snprintf(text, sizeof text, "\n\rCLOSING LINK TO CHILLER %02d,%02d\n\rCHILLER LINK NOW CLOSED\n\r*",
                  TwoDigits(bus), TwoDigits(chiller));
    return text;
}

std::string SwitchReply(int point, bool energized) {
    char text[128];
    if (energized) {
        std::snprintf(text, sizeof text, "P%02d ACCEPTED - RELAY ENERGIZED\n\r*", TwoDigits(point));
    } else {
        std::snprintf(text, sizeof text, "P%02d ACCEPTED - RELAY DE-ENERGIZED\n\r*", TwoDigits(point));
    }
    return text;
}

std::string SetpointReply(int point, double value) {
    char text[128];
    // Six columns for the value, as on the monitor pages; the translator only
    // accepts setpoints from -999.9 to 9999.9, which fit.
    std::snprintf(text, sizeof text, "P%02d ACCEPTED - SETPOINT IS %6.1f\n\r*", TwoDigits(point), value);
    return text;
}

std::string UnitNotResponding(int unit) {
    char text[64];
    std::snprintf(text, sizeof text, "\n\rUNIT %02d NOT RESPONDING\n\r*", TwoDigits(unit));
    return text;
}

std::string ChillerNotAnswering(int bus, int chiller) {
    char text[64];
    std::snprintf(text, sizeof text, "\n\rCHILLER %02d,%02d DOES NOT ANSWER\n\r*", TwoDigits(bus), TwoDigits(chiller));
    return text;
}

}  // namespace translator_sim
