// SingleParse and BlockParse through LumMain with an address text from the
// fuzzer. Input: byte 0 chooses the translator kind, byte 1 the count; the
// rest, up to its first zero byte, is the address.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "vorev/lum.h"

namespace {

using vorev_fuzz::Finding;

// Both host words must come through every parse unchanged; hostWord2 holds the complement of
// hostWord1, so a value copied from one word into the other also shows.
constexpr std::int32_t kHostWord = 0x5A5A5A5A;
// Every output field starts at this value, so Untouched and CheckParsed can tell a field a command
// wrote from one it left alone.
constexpr std::int32_t kUnwritten = -0x2B2B2B2C;

// The position rule, read straight off the address: a kind letter, three
// digits, three digits or spaces and a space; missing positions count as
// spaces; more than eight characters are never valid.
bool PositionsValid(const char* address) {
    const std::size_t length = std::strlen(address);
    // An address of nine or more characters fails here, before the copy, which also keeps memcpy
    // within the eight-byte positions array.
    if (length > 8) return false;
    char positions[8];
    // Padding with spaces makes a short address read as if its missing positions were spaces:
    // "C12" becomes "C12" plus five spaces and fails at position 3, which must be a digit.
    std::memset(positions, ' ', sizeof positions);
    std::memcpy(positions, address, length);
    const char kind = positions[0];
    if (kind != 'C' && kind != 'c' && kind != 'M' && kind != 'm') return false;
    for (int i = 1; i <= 3; ++i) {
        if (positions[i] < '0' || positions[i] > '9') return false;
    }
    // Positions 4 to 6 may mix digits and spaces freely, so "C123 4" passes them.
    for (int i = 4; i <= 6; ++i) {
        if (positions[i] != ' ' && (positions[i] < '0' || positions[i] > '9')) return false;
    }
    // An eight-character address passes only if its last character is a space; "C1234567" is
    // refused here.
    return positions[7] == ' ';
}

// Each command gets its own fresh block, so what one call wrote cannot hide what the other wrote.
ParseParams FreshBlock(const char* address, std::int32_t count) {
    ParseParams block;
    block.address = address;
    block.hostWord1 = kHostWord;
    block.hostWord2 = ~kHostWord;
    block.count = count;
    block.unit = kUnwritten;
    block.pointKind = kUnwritten;
    block.pointNumber = kUnwritten;
    block.always255 = kUnwritten;
    block.always32 = kUnwritten;
    return block;
}

// True only if the inputs are unchanged and every output field still holds kUnwritten.
bool Untouched(const ParseParams& block, const char* address, std::int32_t count) {
    return block.address == address && block.hostWord1 == kHostWord && block.hostWord2 == ~kHostWord &&
           block.count == count && block.unit == kUnwritten && block.pointKind == kUnwritten &&
           block.pointNumber == kUnwritten && block.always255 == kUnwritten && block.always32 == kUnwritten;
}

// The rules differ by translator kind: kind 0 takes the unit from the second character; kind 1
// limits monitor units to 0..64 and gives control points no unit; any other kind must write unit 0
// and leave the point number unwritten.
void CheckParsed(const ParseParams& block, std::int32_t translator, const char* address) {
    if (block.pointKind != LUM_CONTROL_POINT && block.pointKind != LUM_MONITOR_POINT) Finding("point kind not C or M");
    if (block.always255 != 255 || block.always32 != 32) Finding("constant words not 255 and 32");
    if (translator == 0) {
        // Compared as an unsigned byte, so a character above 0x7F gives the same unit whether
        // plain char is signed or not.
        if (block.unit != static_cast<unsigned char>(address[1])) Finding("unit not the second character's code");
        if (block.pointNumber < 0 || block.pointNumber > 84) Finding("point number out of 0..84");
        if (block.pointKind == LUM_CONTROL_POINT && block.pointNumber > 10) Finding("control point above 10");
    } else if (translator == 1) {
        if (block.pointKind == LUM_MONITOR_POINT && (block.unit < 0 || block.unit > 64)) Finding("unit out of 0..64");
        if (block.pointKind == LUM_CONTROL_POINT && block.unit != 0) Finding("control point with a unit");
        const std::int32_t limit = block.pointKind == LUM_MONITOR_POINT ? 84 : 66;
        if (block.pointNumber < 0 || block.pointNumber > limit) Finding("point number out of range");
    } else {
        if (block.unit != 0) Finding("unit not 0 for an unknown translator");
        if (block.pointNumber != kUnwritten) Finding("point number written for an unknown translator");
    }
}

std::int32_t Call(StationContext& context, std::int32_t command, ParseParams& block) {
    DriverRequest request{&context, command, 1, 0, &block};
    return LumMain(&request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::int32_t translator = vorev_fuzz::TranslatorFrom(data[0]);
    // An odd byte 1 gives count 84, the one count the BlockParse check below accepts; an even byte
    // gives data[1] / 2 + 20, from 20 up to 147, e.g. 0x10 gives 28.
    const std::int32_t count = (data[1] & 1) != 0 ? 84 : data[1] / 2 + 20;
    const std::unique_ptr<char[]> address = vorev_fuzz::TerminatedCopy(data + 2, size - 2);

    const std::unique_ptr<StationContext> context(new StationContext{});
    // The whole context is filled with a nonzero pattern and only its translator is then set, so a
    // parse that writes any byte of it fails the memcmp below.
    std::memset(context.get(), 0x3C, sizeof *context);
    context->translator = translator;
    StationContext before;
    std::memcpy(&before, context.get(), sizeof before);

    // Both commands run on the same context in turn, so the single context check afterwards covers
    // both.
    ParseParams single = FreshBlock(address.get(), count);
    const std::int32_t singleResult = Call(*context, LUM_SINGLE_PARSE, single);
    ParseParams block = FreshBlock(address.get(), count);
    const std::int32_t blockResult = Call(*context, LUM_BLOCK_PARSE, block);

    if (std::memcmp(&before, context.get(), sizeof before) != 0) Finding("parsing changed the station state");
    for (const ParseParams* params : {&single, &block}) {
        if (params->address != address.get() || params->hostWord1 != kHostWord || params->hostWord2 != ~kHostWord ||
            params->count != count) {
            Finding("parsing wrote the address, the host's words or the count");
        }
    }
    if (singleResult != LUM_DONE && singleResult != LUM_REFUSED) Finding("SingleParse result not 0 or 1");
    if (blockResult != LUM_DONE && blockResult != LUM_REFUSED) Finding("BlockParse result not 0 or 1");

    // Both commands decompose the same way; BlockParse only accepts less.
    if (std::memcmp(&single, &block, sizeof single) != 0) Finding("SingleParse and BlockParse wrote different blocks");
    // The position rule is only a necessary condition: a valid address may still be refused, but
    // an invalid one must be refused with nothing written.
    if (!PositionsValid(address.get())) {
        if (singleResult != LUM_REFUSED || !Untouched(single, address.get(), count)) {
            Finding("an invalid address was not refused with the block untouched");
        }
    }
    if (singleResult == LUM_DONE) CheckParsed(single, translator, address.get());
    if (blockResult == LUM_DONE) {
        // BlockParse may accept only a subset of what SingleParse accepts: monitor point 1 with
        // count 84.
        if (singleResult != LUM_DONE) Finding("BlockParse accepted what SingleParse refused");
        if (block.pointNumber != 1 || block.pointKind != LUM_MONITOR_POINT || count != 84) {
            Finding("BlockParse accepted something other than monitor point 1 with count 84");
        }
    }
    return 0;
}
