// Monitor page decoding: StoreData over the input as an exact-size heap copy
// without a terminator (any read past it is a finding), and over a
// zero-filled 3001-byte buffer like the station's rx. Also ParseDecimal
// against the C library's strtod, which it stands in for.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "chiller/page_decode.h"
#include "fuzz_input.h"
#include "vorev/lum.h"

namespace {

using vorev_fuzz::Finding;

using vorev_fuzz::GuardedValues;

// The values that StoreData left around and in the host's 83.
void Check(const GuardedValues& host) {
    if (!host.BeforeIntact()) Finding("StoreData wrote before the host's values");
    if (!host.AfterIntact()) Finding("StoreData wrote beyond the 83 values");
    for (const float v : host.values) {
        if (std::isnan(v)) Finding("StoreData stored NaN");
    }
}

bool SameValues(const GuardedValues& a, const GuardedValues& b) {
    return std::memcmp(a.values, b.values, sizeof a.values) == 0;
}

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// strtod also reads hexadecimal numbers, infinities and NaNs, which
// ParseDecimal leaves as 0 by design; everything else must come out alike
// once rounded to the float that is stored.
void CompareWithStrtod(const char* text) {
    const char* p = text;
    while (IsCSpace(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    if (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N') return;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return;
    const float mine = vorev::NearestFloat(vorev::ParseDecimal(text));
    const float theirs = vorev::NearestFloat(std::strtod(text, nullptr));
    if (!(mine == theirs)) Finding("ParseDecimal differs from strtod");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::unique_ptr<char[]> exact = vorev_fuzz::ExactCopy(data, size);
    GuardedValues fromExact;
    vorev::StoreData(fromExact.values, exact.get(), size);
    Check(fromExact);

    // rx: the text, at most 3000 bytes of it, and zero bytes behind it.
    const std::unique_ptr<char[]> rx(new char[LUM_RX_SIZE]());
    const std::size_t kept = size < LUM_RX_SIZE - 1 ? size : LUM_RX_SIZE - 1;
    std::memcpy(rx.get(), data, kept);
    GuardedValues fromRx;
    vorev::StoreData(fromRx.values, rx.get(), LUM_RX_SIZE);
    Check(fromRx);
    if (kept == size && !SameValues(fromExact, fromRx)) Finding("the zero bytes behind the text changed the values");

    vorev::StoreData(nullptr, exact.get(), size);
    GuardedValues noText;
    vorev::StoreData(noText.values, nullptr, size);
    Check(noText);
    if (!SameValues(noText, GuardedValues())) Finding("StoreData without a text stored values");

    const std::unique_ptr<char[]> terminated = vorev_fuzz::TerminatedCopy(data, size);
    CompareWithStrtod(terminated.get());
    vorev::IsPointLine(terminated.get());
    return 0;
}
