// What a write sends, decided before any station starts: which control points
// are contacts (on/off) and which setpoints on each translator kind, what
// value each takes, and the five characters a setpoint telegram carries.
#pragma once

#include <cstdint>
#include <string>

namespace lumhost {

enum class ControlPointClass { kContact, kSetpoint, kNone };

// By the point number the driver's parse gives: on a YORK TALK comms
// TRANSLATOR (kind 0) contacts up to 8 and setpoints 9 and 10; on a
// TRANSLATOR XL (kind 1) contacts up to 64 and setpoints 65 and 66.
ControlPointClass ClassOfControlPoint(int translator, std::int32_t pointNumber);

// A contact takes on, off (any case), 1 or 0; nothing else.
bool ParseContactValue(const std::string& text, bool& on);

// The five characters the driver sends for a setpoint `value`: the shortest
// text that reads back as the same float, padded with zeros and cut (never
// rounded) to five characters. False for NaN, infinities and values from
// 100000 up or from -10000 down, which five characters cannot carry.
bool SetpointText(float value, std::string& text);

// The range SetpointText accepts, for messages.
extern const char kSetpointRange[];

}  // namespace lumhost
