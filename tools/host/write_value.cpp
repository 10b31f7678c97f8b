/*
 * Settles before a write how a control point is treated and what a setpoint value becomes as
 * telegram text. ClassOfControlPoint sorts a point number into contact, setpoint or neither by
 * translator kind. ParseContactValue reads a contact's on/off text. SetpointText turns a float
 * into its five telegram characters, and kSetpointRange words its bound for messages.
 */
#include "write_value.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace lumhost {
namespace {

constexpr std::int32_t kYorkTalkContactLimit = 8;
constexpr std::int32_t kXlContactLimit = 64;
constexpr std::size_t kSetpointCharacters = 5;

}  // namespace

const char kSetpointRange[] = "above -10000 and below 100000";

ControlPointClass ClassOfControlPoint(int translator, std::int32_t pointNumber) {
    if (translator != 0 && translator != 1) return ControlPointClass::kNone;
    const std::int32_t contactLimit = translator == 0 ? kYorkTalkContactLimit : kXlContactLimit;
    if (pointNumber < 0) return ControlPointClass::kNone;
    if (pointNumber <= contactLimit) return ControlPointClass::kContact;
    // The two numbers just past the contacts are setpoints: on kind 1, 64 is a contact, 65 and 66
    // setpoints, 67 none.
    if (pointNumber <= contactLimit + 2) return ControlPointClass::kSetpoint;
    return ControlPointClass::kNone;
}

bool ParseContactValue(const std::string& text, bool& on) {
    std::string lower;
    for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "on" || lower == "1") {
        on = true;
        return true;
    }
    if (lower == "off" || lower == "0") {
        on = false;
        return true;
    }
    return false;
}

bool SetpointText(float value, std::string& text) {
    if (!std::isfinite(value)) return false;
    char digits[128] = {};
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits - 8, value, std::chars_format::fixed);
    if (written.ec != std::errc()) return false;
    std::string fixed(digits, written.ptr);
    const std::size_t point = fixed.find('.');
    const std::size_t beforePoint = point == std::string::npos ? fixed.size() : point;
    // 12345.6 has five characters before the point and yields "12345"; 100000 and -10000 need six
    // and fail here.
    if (beforePoint > kSetpointCharacters) return false;
    if (point == std::string::npos) fixed += '.';
    const std::size_t decimals = fixed.size() - fixed.find('.') - 1;
    if (decimals < 6) fixed.append(6 - decimals, '0');
    // 45.5 becomes "45.500000" after padding and "45.50" after the cut; -2.5 gives "-2.50".
    text = fixed.substr(0, kSetpointCharacters);
    return true;
}

}  // namespace lumhost
