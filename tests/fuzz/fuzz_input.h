// Reading a fuzz input: a fixed header of option bytes at its front, then
// texts separated the way the fuzzer's own FuzzedDataProvider separates
// strings, so that every byte value can appear in a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vorev/lum.h"

namespace vorev_fuzz {

// Splits `data` into texts: "\\" followed by "\\" stands for one backslash,
// "\\" followed by any other byte ends the text (that byte is dropped). At
// most `maxTexts` texts; whatever follows the last of them is ignored.
std::vector<std::string> SplitTexts(const std::uint8_t* data, std::size_t size, std::size_t maxTexts);

// A heap copy of exactly the text's bytes and a zero byte: the sanitizer
// sees any read past the zero byte.
std::unique_ptr<char[]> TerminatedCopy(const std::string& text);
std::unique_ptr<char[]> TerminatedCopy(const std::uint8_t* data, std::size_t size);

// A heap copy of exactly `size` bytes, without a terminator.
std::unique_ptr<char[]> ExactCopy(const std::uint8_t* data, std::size_t size);

// Translator kind from two bits: 0, 1, and two kinds the driver does not know.
std::int32_t TranslatorFrom(std::uint8_t bits);

// Little-endian words of the header.
std::int32_t Int32At(const std::uint8_t* bytes);
std::int16_t Int16At(const std::uint8_t* bytes);

// The host's 83 values, all kUntouched, between guard values that no write
// may reach.
constexpr float kUntouched = -777.0f;
constexpr float kGuard = 12345.0f;
struct GuardedValues {
    static constexpr int kGuards = 8;
    float before[kGuards];
    float values[LUM_VALUES_PER_BLOCK];
    float after[kGuards];

    GuardedValues();
    bool BeforeIntact() const;
    bool AfterIntact() const;
};

// Stops the run with a message: a fuzz finding.
[[noreturn]] void Finding(const char* what);

}  // namespace vorev_fuzz
