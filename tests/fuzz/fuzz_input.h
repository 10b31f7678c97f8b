// Reading a fuzz input: a fixed header of option bytes at its front, then
// texts separated the way the fuzzer's own FuzzedDataProvider separates
// strings, so that every byte value can appear in a text. For the request
// fuzzers also the line (the test host's scripted line) and the station the
// input describes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_line.h"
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

// The faults a request fuzzer's header asks of the line.
struct LineFaults {
    std::uint32_t failWritesFrom = 0;  // the n-th write and all later ones fail; 0: none
    std::uint32_t failReadsFrom = 0;   // the n-th platform read and all later ones fail; 0: none
    bool shortWrites = false;          // every write puts one byte less on the line
    bool failInputQuery = false;       // the count of waiting bytes cannot be read
};

// What a request fuzzer's input gives the line and the request alike: from
// its header the pace (byte 3, ms per byte) and the line's faults (bytes 4
// and 5); after the header the tag name, then the replies, split as
// SplitTexts splits texts (at most `maxTexts` in all).
struct ExchangeInput {
    std::string tagName;
    std::vector<std::string> replies;
    std::uint32_t byteMs = 0;
    LineFaults faults;
};
// `size` is at least `header`, and `header` at least 6.
ExchangeInput ReadExchangeInput(const std::uint8_t* data, std::size_t size, std::size_t header, std::size_t maxTexts);

// Sets the line up for one request: after each telegram the driver writes,
// the next of the input's replies arrives; the input's faults; the line's
// misuse reported as a finding.
void PrepareLine(vorev_test::ScriptedLine& line, const ExchangeInput& input);
// A data command never opens or closes a device: a finding when it did.
void CheckNoDeviceOpenedOrClosed(const vorev_test::ScriptedLine& line);

// A station context as the host allocates it (exactly LUM_CONTEXT_SIZE
// bytes), from the header's flags (byte 0: translator kind in bits 0-1,
// logged on 0x04, link open 0x08, no device 0x10) and read time-out (byte 2).
std::unique_ptr<StationContext> StationFrom(const std::uint8_t* data);

// With VOREV_FUZZ_SHOW set in the environment, prints a command's result and
// the telegrams it wrote: for looking at what one input does.
void ShowRun(std::int32_t result, const std::vector<std::string>& writes);

}  // namespace vorev_fuzz
