#include "chiller/setpoint_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vorev {

bool FormatSetpoint(float value, char (&text)[kSetpointTextLength]) {
    if (!std::isfinite(value)) return false;
    // A float in fixed notation has at most 39 digits before the point and
    // about 45 after it (the smallest denormals); six padding zeros on top.
    char digits[128] = {};
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits - 8, value, std::chars_format::fixed);
    if (written.ec != std::errc()) return false;
    char* end = written.ptr;
    const char* point = static_cast<const char*>(std::memchr(digits, '.', static_cast<std::size_t>(end - digits)));
    const std::size_t beforePoint = static_cast<std::size_t>((point != nullptr ? point : end) - digits);
    if (beforePoint > static_cast<std::size_t>(kSetpointTextLength)) return false;
    if (point == nullptr) *end++ = '.';
    std::size_t decimals = point != nullptr ? static_cast<std::size_t>(end - point - 1) : 0;
    for (; decimals < 6; ++decimals) *end++ = '0';
    std::memcpy(text, digits, kSetpointTextLength);
    return true;
}

}  // namespace vorev
