#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorev_fuzz {

std::vector<std::string> SplitTexts(const std::uint8_t* data, std::size_t size, std::size_t maxTexts) {
    std::vector<std::string> texts;
    std::size_t at = 0;
    while (at < size && texts.size() < maxTexts) {
        std::string text;
        while (at < size) {
            const char c = static_cast<char>(data[at++]);
            if (c == '\\' && at < size) {
                const char next = static_cast<char>(data[at++]);
                if (next != '\\') break;
            }
            text += c;
        }
        texts.push_back(text);
    }
    return texts;
}

GuardedValues::GuardedValues() {
    for (float& v : before) v = kGuard;
    for (float& v : values) v = kUntouched;
    for (float& v : after) v = kGuard;
}

bool GuardedValues::BeforeIntact() const {
    for (const float v : before) {
        if (v != kGuard) return false;
    }
    return true;
}

bool GuardedValues::AfterIntact() const {
    for (const float v : after) {
        if (v != kGuard) return false;
    }
    return true;
}

std::unique_ptr<char[]> TerminatedCopy(const std::string& text) {
    return TerminatedCopy(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::unique_ptr<char[]> TerminatedCopy(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<char[]> copy(new char[size + 1]);
    if (size > 0) std::memcpy(copy.get(), data, size);
    copy[size] = '\0';
    return copy;
}

std::unique_ptr<char[]> ExactCopy(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<char[]> copy(new char[size]);
    if (size > 0) std::memcpy(copy.get(), data, size);
    return copy;
}

std::int32_t TranslatorFrom(std::uint8_t bits) {
    constexpr std::int32_t kKinds[] = {0, 1, 2, -1};
    return kKinds[bits & 3u];
}

std::int32_t Int32At(const std::uint8_t* bytes) {
    const std::uint32_t word = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                               static_cast<std::uint32_t>(bytes[2]) << 16 |
                               static_cast<std::uint32_t>(bytes[3]) << 24;
    std::int32_t value = 0;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

std::int16_t Int16At(const std::uint8_t* bytes) {
    const auto word = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    std::int16_t value = 0;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

void Finding(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

}  // namespace vorev_fuzz
