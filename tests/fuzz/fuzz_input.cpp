/*
 * Turns a fuzz input into what a request fuzzer runs. SplitTexts cuts the bytes after the header
 * into texts. ReadExchangeInput takes the first text as the tag name and the rest as replies, and
 * reads the pace and line faults from header bytes 3 to 5. StationFrom builds the station from
 * bytes 0 and 2, and PrepareLine hands the replies and faults to the scripted line. GuardedValues,
 * the copies and Finding serve the checks made after a request, and ShowRun prints a run on
 * request.
 */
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
            // A backslash that is the very last byte has no partner, so it is kept as an ordinary
            // byte.
            if (c == '\\' && at < size) {
                const char next = static_cast<char>(data[at++]);
                if (next != '\\') break;
            }
            text += c;
        }
        // The text is pushed even when it is empty, so a leading "\x" yields "". A last text that
        // ends with the data rather than a separator is kept as well.
        texts.push_back(text);
    }
    return texts;
}

// The values start as kUntouched so that a failed request that still stored something shows up.
// The guards on both sides catch any store outside the 83 values.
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
    // Exactly size + 1 bytes, so a read one past the zero byte leaves the allocation.
    std::unique_ptr<char[]> copy(new char[size + 1]);
    // With size zero, memcpy is skipped, so data need not point anywhere then.
    if (size > 0) std::memcpy(copy.get(), data, size);
    copy[size] = '\0';
    return copy;
}

std::unique_ptr<char[]> ExactCopy(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<char[]> copy(new char[size]);
    if (size > 0) std::memcpy(copy.get(), data, size);
    return copy;
}

// Only the low two bits count: flags 0x05 give kind 1, and flags 0x07 give -1.
std::int32_t TranslatorFrom(std::uint8_t bits) {
    constexpr std::int32_t kKinds[] = {0, 1, 2, -1};
    return kKinds[bits & 3u];
}

std::int32_t Int32At(const std::uint8_t* bytes) {
    // The word is assembled byte by byte, whatever the host's byte order, and then its bits are
    // copied into the signed value. The bytes FF FF FF FF give -1.
    const std::uint32_t word = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    std::int32_t value = 0;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

std::int16_t Int16At(const std::uint8_t* bytes) {
    // The bytes 0x34 0x12 give 0x1234.
    const auto word = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    std::int16_t value = 0;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

void Finding(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    // Aborting makes the fuzzer keep the input as a crash.
    std::abort();
}

ExchangeInput ReadExchangeInput(const std::uint8_t* data, std::size_t size, std::size_t header, std::size_t maxTexts) {
    ExchangeInput input;
    // Needs size >= header, or the subtraction wraps.
    input.replies = SplitTexts(data + header, size - header, maxTexts);
    if (!input.replies.empty()) {
        input.tagName = input.replies.front();
        input.replies.erase(input.replies.begin());
    }
    // Example header bytes: byte 4 = 0x23 makes the third write and all later writes fail, and
    // makes the waiting count unreadable. Byte 5 = 3 fails the platform reads from the 24th on.
    input.byteMs = data[3];
    input.faults.failWritesFrom = data[4] & 0x0Fu;
    input.faults.shortWrites = (data[4] & 0x10u) != 0;
    input.faults.failInputQuery = (data[4] & 0x20u) != 0;
    input.faults.failReadsFrom = data[5] * 8u;
    return input;
}

std::unique_ptr<StationContext> StationFrom(const std::uint8_t* data) {
    static_assert(sizeof(StationContext) == LUM_CONTEXT_SIZE, "context size");
    std::unique_ptr<StationContext> context(new StationContext{});
    const std::uint8_t flags = data[0];
    context->translator = TranslatorFrom(flags);
    context->loggedOn = (flags & 0x04u) != 0 ? 1 : 0;
    context->chillerOpen = (flags & 0x08u) != 0 ? 1 : 0;
    // Bit 4 leaves the station with port 0, that is no device. All other fields stay zero from the
    // value-initialised context.
    context->port = (flags & 0x10u) != 0 ? 0 : vorev_test::ScriptedLine::kHandle;
    context->timeout = static_cast<std::int8_t>(data[2]);
    return context;
}

void PrepareLine(vorev_test::ScriptedLine& line, const ExchangeInput& input) {
    line.AnswerEachWrite(input.replies, input.byteMs);
    line.failWritesFrom = input.faults.failWritesFrom;
    line.failReadsFrom = input.faults.failReadsFrom;
    line.writeShortBy = input.faults.shortWrites ? 1 : 0;
    line.failInputQuery = input.faults.failInputQuery;
    // Any misuse of the line that the line itself detects aborts the run like any other finding.
    line.misuse = &Finding;
}

void CheckNoDeviceOpenedOrClosed(const vorev_test::ScriptedLine& line) {
    if (!line.Opened().empty()) Finding("a data command opened a device");
    if (line.Closes() != 0) Finding("a data command closed the device");
}

void ShowRun(std::int32_t result, const std::vector<std::string>& writes) {
    // The environment is read once per process, not once per input.
    static const bool show = std::getenv("VOREV_FUZZ_SHOW") != nullptr;
    if (!show) return;
    std::fprintf(stderr, "result %d after %zu telegrams:", static_cast<int>(result), writes.size());
    for (const std::string& telegram : writes) {
        std::fputs(" \"", stderr);
        for (const char c : telegram) {
            // A carriage return is printed as the two characters \r, so each telegram stays on one
            // output line.
            if (c == '\r') {
                std::fputs("\\r", stderr);
            } else {
                std::fputc(c, stderr);
            }
        }
        std::fputc('"', stderr);
    }
    std::fputc('\n', stderr);
}

}  // namespace vorev_fuzz
