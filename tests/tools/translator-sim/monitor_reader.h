// Reads collected monitor text the way a driver's block read decodes it:
// the first line is skipped, then each line up to its carriage return fills
// one of 83 slots. A P-line holding " OPEN" or " ON  " gives 0; "CLOSE",
// " MADE" or " OFF " gives 1; otherwise the number from the last space that
// is followed by a "." gives the value. Other lines leave their slot empty.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace translator_sim_test {

inline constexpr int slotCount = 83;
using Slots = std::array<std::optional<float>, slotCount>;

inline std::optional<float> DecodeItem(const std::string& item) {
    int number = 0;
    if (std::sscanf(item.c_str(), "P%02d", &number) != 1) return std::nullopt;
    const auto has = [&item](const char* word) { return item.find(word) != std::string::npos; };
    if (has(" OPEN") || has(" ON  ")) return 0.0f;
    if (has("CLOSE") || has(" MADE") || has(" OFF ")) return 1.0f;
    for (std::size_t i = item.size() - 1; i >= 1; --i) {
        if (item[i] == ' ' && item.find('.', i) != std::string::npos) {
            return static_cast<float>(std::strtod(item.c_str() + i, nullptr));
        }
    }
    return std::nullopt;
}

inline Slots DecodeMonitorText(const std::string& collected) {
    Slots slots{};
    const std::string text = collected.substr(0, collected.find('\0'));
    std::size_t start = text.find('\r');
    if (start == std::string::npos) return slots;
    ++start;
    for (int slot = 0; slot < slotCount; ++slot) {
        const std::size_t end = text.find('\r', start);
        if (end == std::string::npos) break;
        slots[static_cast<std::size_t>(slot)] = DecodeItem(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return slots;
}

// The slot that point Pn fills: one prompt line after each of the first five screens.
inline int SlotOfPoint(int n) { return n + (n >= 12) + (n >= 25) + (n >= 38) + (n >= 51) + (n >= 64); }

inline std::string Join(const std::vector<std::string>& screens) {
    std::string text;
    for (const std::string& screen : screens) text += screen;
    return text;
}

}  // namespace translator_sim_test
