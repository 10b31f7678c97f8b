#include "host/init_file.h"

#include <cstring>

#include "base/log.h"
#include "base/text.h"
#include "chiller/translator_kind.h"

namespace vorev {
namespace {

// "vorEV" + "-2147483648" + ".int" + zero byte = 21: every station number,
// INT32_MIN included, gets its full name. The name is only used to open the
// file and in the not-found message, so a station number of seven or more
// characters simply names a longer file.
constexpr std::size_t kInitFileNameSize = 32;

constexpr char kKindZeroMessage[] = "VorEV : ReadInitFile() configured for YORK TALK comms TRANSLATOR ";
constexpr char kKindOneMessage[] = "VorEV : ReadInitFile() configured for YORK TALK comms TRANSLATOR XL";

bool IsKeptByte(int byte) { return byte >= 0x21 && byte <= 0x7F; }

// Decimal conversion of the text after the "=": an optional sign, then
// digits up to the first other character; no digits give 0. The value is the
// low 16 bits of the number, taken unsigned. A number outside the 32-bit
// signed range has no such value: false, and the caller reports it illegal.
bool PlcAddressValue(const char* text, std::uint16_t& value) {
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // magnitude of INT32_MIN
    std::int64_t magnitude = 0;
    for (; IsDigit(*text); ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > kLimit) return false;  // stays far below int64's range
    }
    if (!negative && magnitude == kLimit) return false;
    const std::int64_t number = negative ? -magnitude : magnitude;
    value = static_cast<std::uint16_t>(static_cast<std::uint64_t>(number) & 0xFFFFu);
    return true;
}

void HandleLine(const char* line, StationContext& context) {
    const char* equals = std::strchr(line, '=');
    if (equals == nullptr) {
        LogLine(kLevelDetail, "VorEV : Illegal Init File.");
        LogLine(kLevelDetail, "%s", kKindZeroMessage);
        return;
    }
    std::uint16_t value = 0;
    const bool converted = PlcAddressValue(equals + 1, value);
    if (converted && value == 0) {
        LogLine(kLevelDetail, "%s", kKindZeroMessage);
    } else if (converted && value == 1) {
        LogLine(kLevelDetail, "%s", kKindOneMessage);
        context.translator = kTranslatorXl;
    } else {
        LogLine(kLevelDetail, "VorEV : ReadInitFile() Illegat Plc Address (valid 0 or 1)");
        LogLine(kLevelDetail, "%s", kKindZeroMessage);
    }
}

}  // namespace

bool ReadInitLine(std::FILE* file, char* line, std::size_t size) {
    if (size == 0) return false;
    std::size_t length = 0;
    bool keptAny = false;  // also when the buffer had no room left for the byte
    for (;;) {
        const int byte = std::fgetc(file);
        if (byte == EOF) {
            // A last line without a line feed counts whatever its length
            // ("XL=1" alone must not silently leave the station on kind 0).
            line[length] = '\0';
            return keptAny;
        }
        if (byte == '\n') {
            line[length] = '\0';
            return true;
        }
        if (!IsKeptByte(byte)) continue;
        keptAny = true;
        // Past size - 1 characters the line is cut off: the rest of it is
        // read up to its line feed and dropped, so it never becomes a line
        // of its own (a "=1" far out in a long line must not count).
        if (length + 1 < size) line[length++] = static_cast<char>(byte);
    }
}

void ReadInitFile(std::int32_t station, StationContext& context) {
    context.translator = kYorkTalkTranslator;
    char name[kInitFileNameSize];
    (void)std::snprintf(name, sizeof name, "vorEV%.2d.int", static_cast<int>(station));  // always fits
    std::FILE* file = std::fopen(name, "r");
    if (file == nullptr) {
        LogLine(kLevelDetail, "VorEV : File %s not found. configured for YORK TALK comms TRANSLATOR", name);
        return;
    }
    char line[kInitLineSize];
    for (;;) {
        std::memset(line, 0, sizeof line);
        if (!ReadInitLine(file, line, sizeof line)) break;
        HandleLine(line, context);
    }
    (void)std::fclose(file);  // read only: nothing is lost if closing fails
}

}  // namespace vorev
