// The monitor line behind each value slot: after a successful block read the
// driver leaves the collected monitor text in StationContext.rx, and decodes
// it line by line into the slots. These labels follow the same rule.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "vorev/lum.h"

namespace lumhost {

using SlotLabels = std::array<std::string, LUM_VALUES_PER_BLOCK>;

// The longest line the driver decodes: its 300-byte item holds the line, its
// carriage return and a zero byte.
constexpr std::size_t kMaxMonitorLine = 298;

// The text ends at its first zero byte or after `size` bytes. The first line
// (up to and including the first carriage return) belongs to no slot; then
// the text up to each further carriage return is one line, and line k
// belongs to slot k-1, for at most 83 lines. Text after the last carriage
// return is no line. Each label is the line made printable: line feeds and
// carriage returns dropped, other control and 8-bit bytes shown as '?',
// runs of spaces shortened to one, ends trimmed; at most kMaxMonitorLine
// bytes of the line are looked at. Slots without a line get "".
SlotLabels MonitorSlotLabels(const char* text, std::size_t size);

}  // namespace lumhost
