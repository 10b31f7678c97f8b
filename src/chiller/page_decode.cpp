#include "chiller/page_decode.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "base/log.h"
#include "base/text.h"

namespace vorev {

namespace {

// White space as the C locale classifies it, whatever locale the host set.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A decimal exponent far beyond any double, so that sums below cannot overflow.
constexpr long kExponentLimit = 100000;

// Decimal position of the number's first significant digit: positive for
// magnitudes of 1 and more, very negative when every digit is 0. Used only to tell overflow from underflow once
// the conversion reported a result out of range, where the answer is far
// from 0 either way (about +309 or -323).
long DecimalMagnitude(const char* digits, const char* end, long exponent) {
    const char* p = digits;
    long integerDigits = 0;
    bool significant = false;
    for (; p < end && IsDigit(*p); ++p) {
        if (*p != '0') significant = true;
        if (significant) ++integerDigits;
    }
    if (integerDigits > 0) return integerDigits + exponent;
    if (p < end && *p == '.') {
        long leadingZeros = 0;
        for (++p; p < end && *p == '0'; ++p) ++leadingZeros;
        if (p < end && IsDigit(*p)) return exponent - leadingZeros;
    }
    return -kExponentLimit;  // all digits zero: the value is 0
}

// Start of the measured value: walking back from the item's last character
// down to position 1, the first space with a "." somewhere from it to the end
// of the item. That is the nearest space before the item's last ".".
const char* MeasuredValueStart(const char* item) {
    const char* lastDot = std::strrchr(item, '.');
    if (lastDot == nullptr || lastDot == item) return nullptr;
    for (const char* p = lastDot - 1; p > item; --p) {
        if (*p == ' ') return p;
    }
    return nullptr;
}

bool HoldsOpenWord(const char* item) {
    return std::strstr(item, " OPEN") != nullptr || std::strstr(item, " ON  ") != nullptr;
}

bool HoldsClosedWord(const char* item) {
    return std::strstr(item, "CLOSE") != nullptr || std::strstr(item, " MADE") != nullptr ||
           std::strstr(item, " OFF ") != nullptr;
}

// Classifies one item (zero-terminated, ending with its carriage return) and
// stores into its slot what the class gives.
void DecodeItem(const char* item, float& slot) {
    if (!IsPointLine(item)) return;
    if (HoldsOpenWord(item)) {
        slot = 0.0f;
        LogLine(kLevelDetail, "VOREV: StoreData() DataStr: '%s' storing 0", item);
        return;
    }
    if (HoldsClosedWord(item)) {
        slot = 1.0f;
        LogLine(kLevelDetail, "VOREV: StoreData() DataStr: '%s' storing 1", item);
        return;
    }
    const char* numberStart = MeasuredValueStart(item);
    if (numberStart == nullptr) return;
    const float value = NearestFloat(ParseDecimal(numberStart));
    slot = value;
    LogLine(kLevelDetail, "VOREV: StoreData() storing %f", static_cast<double>(value));
}

}  // namespace

bool IsPointLine(const char* item) {
    // scanf's "P%02d": the "P" must be the first character; %d skips white
    // space (not counted in the width of 2), then reads an optional sign and
    // digits within the width, and needs at least one digit.
    if (item[0] != 'P') return false;
    const char* p = item + 1;
    while (IsSpace(*p)) ++p;
    int width = 2;
    if (*p == '+' || *p == '-') {
        ++p;
        --width;
    }
    return width > 0 && IsDigit(*p);
}

double ParseDecimal(const char* text) {
    const char* p = text;
    while (IsSpace(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;

    const char* digits = p;
    const char* q = p;
    while (IsDigit(*q)) ++q;
    bool anyDigit = q != digits;
    if (*q == '.') {
        const char* fraction = q + 1;
        const char* fractionEnd = fraction;
        while (IsDigit(*fractionEnd)) ++fractionEnd;
        if (anyDigit || fractionEnd != fraction) {
            anyDigit = true;
            q = fractionEnd;
        }
    }
    if (!anyDigit) return 0.0;

    // An exponent counts only with at least one digit; otherwise the "e" ends
    // the number.
    long exponent = 0;
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        const bool negativeExponent = *e == '-';
        if (*e == '+' || *e == '-') ++e;
        if (IsDigit(*e)) {
            for (; IsDigit(*e); ++e) {
                if (exponent < kExponentLimit) exponent = exponent * 10 + (*e - '0');
            }
            if (negativeExponent) exponent = -exponent;
            q = e;
        }
    }

    // [digits, q) is now plain decimal text that from_chars reads exactly as
    // strtod does in the C locale; from_chars knows no locale.
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(digits, q, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // strtod gives HUGE_VAL on overflow and 0 on underflow.
        value = DecimalMagnitude(digits, q, exponent) > 0 ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

float NearestFloat(double value) {
    // Halfway between FLT_MAX and 2^128: from there on, rounding to nearest
    // gives infinity. The cast itself is only defined inside the float range.
    constexpr double kFloatOverflowEdge = 0x1.ffffffp+127;
    if (std::fabs(value) >= kFloatOverflowEdge) {
        return std::signbit(value) ? -HUGE_VALF : HUGE_VALF;
    }
    return static_cast<float>(value);
}

void StoreData(float* values, const char* text, std::size_t size) {
    const std::size_t length = TextLength(text, size);
    const char* firstCr = length == 0 ? nullptr : static_cast<const char*>(std::memchr(text, '\r', length));
    if (firstCr == nullptr) {
        LogLine(kLevelDetail, "VOREV: StoreData() failed. Invalid telegram");
        return;
    }
    if (values == nullptr) return;
    LogLine(kLevelDetail, "VOREV: StoreData() start storing 83 items...");

    std::size_t lineStart = static_cast<std::size_t>(firstCr - text) + 1;
    for (int slot = 0; slot < LUM_VALUES_PER_BLOCK; ++slot) {
        char item[kItemBufferSize] = {};
        const void* cr = std::memchr(text + lineStart, '\r', length - lineStart);
        if (cr == nullptr) {
            LogLine(kLevelDetail, "VOREV: StoreData() storing 83 items completed or <CR> not found...");
            return;
        }
        const std::size_t lineChars = static_cast<std::size_t>(static_cast<const char*>(cr) - (text + lineStart));
        // A line longer than the item buffer holds keeps its first
        // kMaxItemChars characters and its carriage return; the rest of it is
        // passed over, and the line still takes exactly one slot.
        const std::size_t copied = lineChars < kMaxItemChars ? lineChars : kMaxItemChars;
        std::memcpy(item, text + lineStart, copied);
        item[copied] = '\r';
        lineStart += lineChars + 1;

        LogLine(kLevelDetail, "VOREV: StoreData() Storing value from Data String '%s'", item);
        DecodeItem(item, values[slot]);
    }
}

}  // namespace vorev
