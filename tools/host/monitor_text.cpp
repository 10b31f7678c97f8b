/*
 * Turns the monitor text of a block read into one printable label per value slot.
 * MonitorSlotLabels cuts the text at its first zero byte and skips the first carriage-return line.
 * It then hands each following line to Printable in slot order, until the carriage returns or the
 * slots run out.
 */
#include "monitor_text.h"

#include <cstring>

namespace lumhost {
namespace {

constexpr char kCarriageReturn = '\r';

// Spaces and tabs only raise a pending flag, which the next kept byte turns into one space, so
// leading and trailing runs vanish: "  A \t B  " gives "A B".
std::string Printable(const char* line, std::size_t length) {
    if (length > kMaxMonitorLine) length = kMaxMonitorLine;
    std::string label;
    bool pendingSpace = false;
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte == '\n' || byte == '\r') continue;
        if (byte == ' ' || byte == '\t') {
            pendingSpace = !label.empty();
            continue;
        }
        if (pendingSpace) label += ' ';
        pendingSpace = false;
        label += (byte >= 0x21 && byte <= 0x7E) ? static_cast<char>(byte) : '?';
    }
    return label;
}

}  // namespace

SlotLabels MonitorSlotLabels(const char* text, std::size_t size) {
    SlotLabels labels;
    // A null text leaves every slot empty.
    if (text == nullptr) return labels;
    const auto* zero = static_cast<const char*>(std::memchr(text, '\0', size));
    const std::size_t length = zero != nullptr ? static_cast<std::size_t>(zero - text) : size;
    const char* end = text + length;
    const char* cursor = static_cast<const char*>(std::memchr(text, kCarriageReturn, length));
    if (cursor == nullptr) return labels;
    ++cursor;  // the first line belongs to no slot
    for (std::string& label : labels) {
        const auto left = static_cast<std::size_t>(end - cursor);
        const char* lineEnd = static_cast<const char*>(std::memchr(cursor, kCarriageReturn, left));
        if (lineEnd == nullptr) break;
        label = Printable(cursor, static_cast<std::size_t>(lineEnd - cursor));
        cursor = lineEnd + 1;
    }
    return labels;
}

}  // namespace lumhost
