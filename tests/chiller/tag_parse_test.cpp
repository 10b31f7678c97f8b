/*
 * Tests tag-address parsing for single points (ParseTagAddress) and for blocks (BlockParse), along
 * with the helpers UpperChar, CopyTagAddress and CheckTagAddress. Each parse case builds a host
 * parameter block with HostBlock and wraps it in a request with Call, against a zeroed context
 * where only the translator kind is set. ExpectBlock then sorts the block's fields into written,
 * untouched or point-number-kept. RunTable runs a whole table from one cleared log and requires
 * that single parsing logged nothing. The result rules differ by translator kind: 0, 1 and any
 * other value each decode unit and point in their own way.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "chiller/tag_parse.h"
#include "support/host_log.h"

namespace {

using vorev::BlockParse;
using vorev::ParseTagAddress;

// What the host's block holds before a call; any field still holding it was
// not written.
constexpr std::int32_t kSentinel = 0x5EADBEEF;
// Host-owned words that the parser must never change; ExpectBlock checks both after every call.
constexpr std::int32_t kHostWord1 = 0x11111111;
constexpr std::int32_t kHostWord2 = 0x22222222;

// Sorts how ExpectBlock judges the five output fields after a call.
enum class Block {
    Written,          // unit, kind, point number, 255 and 32 written
    Untouched,        // the block is exactly as the host passed it
    PointNumberKept,  // as Written, but the point number is the host's
};

// Short names that keep the table rows on one line.
constexpr int C = LUM_CONTROL_POINT;
constexpr int M = LUM_MONITOR_POINT;

// unit, pointKind and pointNumber are compared only when block is not Untouched. With
// PointNumberKept, pointNumber is ignored.
struct ParseCase {
    std::int32_t translator;
    const char* address;
    std::int32_t result;
    Block block;
    std::int32_t unit;
    std::int32_t pointKind;
    std::int32_t pointNumber;
};

// The address pointer is stored, not copied, so the string must outlive the call. Every output
// field starts as kSentinel.
ParseParams HostBlock(const char* address, std::int32_t count) {
    ParseParams params;
    params.address = address;
    params.hostWord1 = kHostWord1;
    params.hostWord2 = kHostWord2;
    params.count = count;
    params.unit = kSentinel;
    params.pointKind = kSentinel;
    params.pointNumber = kSentinel;
    params.always255 = kSentinel;
    params.always32 = kSentinel;
    return params;
}

// Zeroes the whole context so that only the translator kind differs between calls.
StationContext ContextFor(std::int32_t translator) {
    StationContext context;
    std::memset(&context, 0, sizeof context);
    context.translator = translator;
    return context;
}

using Handler = std::int32_t (*)(DriverRequest*);

// Runs a handler on a LUM_SINGLE_PARSE request with a fresh context. BlockParse is called through
// the same request shape.
std::int32_t Call(Handler handler, std::int32_t translator, ParseParams& params) {
    StationContext context = ContextFor(translator);
    DriverRequest request{&context, LUM_SINGLE_PARSE, 1, 0, &params};
    return handler(&request);
}

void ExpectBlock(const ParseCase& c, const ParseParams& params) {
    EXPECT_EQ(params.hostWord1, kHostWord1);
    EXPECT_EQ(params.hostWord2, kHostWord2);
    EXPECT_EQ(params.address, c.address);
    // RunTable always passes count 84, so a parse that changed it would fail here.
    EXPECT_EQ(params.count, 84);
    if (c.block == Block::Untouched) {
        EXPECT_EQ(params.unit, kSentinel);
        EXPECT_EQ(params.pointKind, kSentinel);
        EXPECT_EQ(params.pointNumber, kSentinel);
        EXPECT_EQ(params.always255, kSentinel);
        EXPECT_EQ(params.always32, kSentinel);
        return;
    }
    EXPECT_EQ(params.unit, c.unit);
    EXPECT_EQ(params.pointKind, c.pointKind);
    // Other translator kinds write unit 0 and the point kind but leave the point number as the
    // host set it.
    EXPECT_EQ(params.pointNumber, c.block == Block::PointNumberKept ? kSentinel : c.pointNumber);
    EXPECT_EQ(params.always255, 255);
    EXPECT_EQ(params.always32, 32);
}

// The log is cleared once for the whole table, so a log line from any row fails the final check.
void RunTable(const std::vector<ParseCase>& cases) {
    vorev_test::ClearLog();
    for (const ParseCase& c : cases) {
        SCOPED_TRACE("translator " + std::to_string(c.translator) + " address '" + c.address + "'");
        ParseParams params = HostBlock(c.address, 84);
        EXPECT_EQ(Call(ParseTagAddress, c.translator, params), c.result);
        ExpectBlock(c, params);
    }
    EXPECT_TRUE(vorev_test::CapturedLog().empty()) << "SingleParse logs nothing";
}

constexpr Block W = Block::Written;
constexpr Block U = Block::Untouched;

// The documented examples, both translator kinds. Refused rows that pass the
// position test show the fields written before the failed limit.
TEST(ParseTagAddress, DocumentedExamples) {
    // Translator 0 takes the unit from the character code of position 2 and the point from
    // positions 3 and 4: "M0101" gives unit 48 and point 10. Translator 1 monitor points take the
    // unit from positions 2 and 3 and the point from 4 onward: "M0101" gives unit 1 and point 1.
    // Control points there use positions 3 and 4 with unit 0. Rows with result 1 but W show the
    // fields written before a limit failed.
    RunTable({
        {0, "C101", 0, W, 49, C, 1},
        {1, "C101", 0, W, 0, C, 1},
        {0, "c101", 0, W, 49, C, 1},
        {1, "c101", 0, W, 0, C, 1},
        {0, "C101    ", 0, W, 49, C, 1},
        {1, "C101    ", 0, W, 0, C, 1},
        {0, "C1015", 0, W, 49, C, 1},
        {1, "C1015", 0, W, 0, C, 1},
        {0, "C110", 0, W, 49, C, 10},
        {1, "C110", 0, W, 0, C, 10},
        {0, "C111", 1, W, 49, C, 11},
        {1, "C111", 0, W, 0, C, 11},
        {0, "C064", 1, W, 48, C, 64},
        {1, "C064", 0, W, 0, C, 64},
        {0, "C06501", 1, W, 48, C, 65},
        {1, "C06501", 0, W, 0, C, 65},
        {0, "C065 7", 1, W, 48, C, 65},
        {1, "C065 7", 0, W, 0, C, 65},
        {0, "C06564", 1, W, 48, C, 65},
        {1, "C06564", 0, W, 0, C, 65},
        {0, "C06565", 1, W, 48, C, 65},
        {1, "C06565", 1, W, 0, C, 65},
        {0, "C06500", 1, W, 48, C, 65},
        {1, "C06500", 1, W, 0, C, 65},
        {0, "C067", 1, W, 48, C, 67},
        {1, "C067", 1, W, 0, C, 67},
        {0, "M101", 0, W, 49, M, 1},
        {1, "M101", 0, W, 10, M, 1},
        {0, "M0101", 0, W, 48, M, 10},
        {1, "M0101", 0, W, 1, M, 1},
        {0, "M011", 0, W, 48, M, 11},
        {1, "M011", 0, W, 1, M, 1},
        {0, "M184", 0, W, 49, M, 84},
        {1, "M184", 0, W, 18, M, 4},
        {0, "M185", 1, W, 49, M, 85},
        {1, "M185", 0, W, 18, M, 5},
        {0, "M0185", 0, W, 48, M, 18},
        {1, "M0185", 1, W, 1, M, 85},
        {0, "M6484", 0, W, 54, M, 48},
        {1, "M6484", 0, W, 64, M, 84},
        {0, "M6584", 0, W, 54, M, 58},
        {1, "M6584", 1, W, 65, M, 84},
        {0, "m905", 0, W, 57, M, 5},
        {1, "m905", 1, W, 90, M, 5},
        {0, "C10", 1, U, 0, 0, 0},
        {1, "C10", 1, U, 0, 0, 0},
        {0, "C1O1", 1, U, 0, 0, 0},
        {1, "C1O1", 1, U, 0, 0, 0},
        {0, "X101", 1, U, 0, 0, 0},
        {1, "X101", 1, U, 0, 0, 0},
        {0, "C101   X", 1, U, 0, 0, 0},
        {1, "C101   X", 1, U, 0, 0, 0},
        {0, "", 1, U, 0, 0, 0},
        {1, "", 1, U, 0, 0, 0},
        {2, "C101", 0, Block::PointNumberKept, 0, C, 0},
    });
}

// Position 1 must be C or M (either case), positions 3 and 4 digits, positions 5 to 7 digits or
// spaces, and position 8 a space. A failed check leaves all five fields at kSentinel, so the
// positions are checked before anything is written.
TEST(ParseTagAddress, PositionsAreCheckedAndFailuresLeaveTheBlockUntouched) {
    RunTable({
        {0, "M101 23", 0, W, 49, M, 1},  // positions 5 to 7: digits or spaces
        {0, "M1012345", 1, U, 0, 0, 0},  // position 8: a space only
        {1, "M0101  1", 1, U, 0, 0, 0},
        {0, "M1 1", 1, U, 0, 0, 0},   // position 3: a digit
        {1, "M12 5", 1, U, 0, 0, 0},  // position 4: a digit
        {0, " M101", 1, U, 0, 0, 0},  // position 1: C or M
        {0, "B101", 1, U, 0, 0, 0},
        {0, "M10-1", 1, U, 0, 0, 0},  // no signs anywhere
        {1, "M1 01", 1, U, 0, 0, 0},
        {0, "M101\t", 1, U, 0, 0, 0},   // a space is the only filler
        {0, "C10\xB1", 1, U, 0, 0, 0},  // bytes from 128 up stay as they are
        {0,
         "\xE3"
         "101",
         1, U, 0, 0, 0},
        {0,
         "\x83"
         "101",
         1, U, 0, 0, 0},
        {2, "X101", 1, U, 0, 0, 0},  // every translator kind checks positions
    });
}

// '0' gives 48 and '9' gives 57. Limits are inclusive: monitor point 84 passes and 85 fails,
// control point 10 passes and 11 fails. Point 0 is accepted.
TEST(ParseTagAddress, YorkTalkUnitIsTheDigitsCharacterCodeAndLimitsAreInclusive) {
    RunTable({
        {0, "M001", 0, W, 48, M, 1},
        {0, "M901", 0, W, 57, M, 1},
        {0, "M100", 0, W, 49, M, 0},
        {0, "M084", 0, W, 48, M, 84},
        {0, "M099", 1, W, 48, M, 99},
        {0, "C010", 0, W, 48, C, 10},
        {0, "c511", 1, W, 53, C, 11},
        {0, "C085", 1, W, 48, C, 85},
    });
}

// The point ends at the first non-digit after position 4 and never takes position 6. Unit 64 and
// point 84 are the highest values accepted; unit 65 or point 85 is refused.
TEST(ParseTagAddress, TranslatorXlMonitorPoint) {
    RunTable({
        {1, "M6401", 0, W, 64, M, 1},
        {1, "M0084", 0, W, 0, M, 84},
        {1, "M0001", 0, W, 0, M, 1},
        {1, "M1285", 1, W, 12, M, 85},
        {1, "M6500", 1, W, 65, M, 0},
        {1, "M9999", 1, W, 99, M, 99},
        {1, "M018 9", 0, W, 1, M, 8},   // one digit when position 5 is a space
        {1, "M0184 ", 0, W, 1, M, 84},  // position 6 is not part of the number
        {1, "m0101", 0, W, 1, M, 1},
    });
}

// Points 65 and 66 need a further number from 1 to 64, read from the first digit at position 5, 6
// or 7. It takes at most two digits, so "C065649" reads 64. It is refused when missing, 0 or 65.
// Other control points accept trailing digits without reading them.
TEST(ParseTagAddress, TranslatorXlControlPointAndItsFurtherNumber) {
    RunTable({
        {1, "C901", 0, W, 0, C, 1},   // position 2 is not read
        {1, "C066", 1, W, 0, C, 66},  // no further number
        {1, "C065", 1, W, 0, C, 65},     {1, "C065   ", 1, W, 0, C, 65},
        {1, "C065    ", 1, W, 0, C, 65}, {1, "C0661", 0, W, 0, C, 66},
        {1, "C06664", 0, W, 0, C, 66},   {1, "C06665", 1, W, 0, C, 66},
        {1, "C0659", 0, W, 0, C, 65},    {1, "C0650", 1, W, 0, C, 65},
        {1, "C065  7", 0, W, 0, C, 65},  // the further number may start at 5, 6 or 7
        {1, "C065 64", 0, W, 0, C, 65},  {1, "C065 65", 1, W, 0, C, 65},
        {1, "C065 0 ", 1, W, 0, C, 65},  {1, "C0651 9", 0, W, 0, C, 65},  // ends at the first non-digit
        {1, "C065649", 0, W, 0, C, 65},                                   // two digits at most
        {1, "C065  64", 1, U, 0, 0, 0},                                   // would put a digit at position 8
        {1, "C064 99", 0, W, 0, C, 64},                                   // only 65 and 66 have a further number
        {1, "c06501", 0, W, 0, C, 65},   {1, "C100", 0, W, 0, C, 0},
    });
}

// Kinds -1, 2 and 7 apply no range check: "C999" and "M6584" are accepted with unit 0.
TEST(ParseTagAddress, OtherTranslatorKindsKeepTheHostsPointNumber) {
    const Block K = Block::PointNumberKept;
    RunTable({
        {2, "C101", 0, K, 0, C, 0},
        {-1, "C101", 0, K, 0, C, 0},
        {7, "M6584", 0, K, 0, M, 0},
        {2, "C999", 0, K, 0, C, 0},
        {2, "m999", 0, K, 0, M, 0},
    });
}

// Refused, not cut to eight: the block stays as the host passed it.
TEST(ParseTagAddress, AddressesLongerThanEightCharactersAreRefused) {
    // The test expects a ninth character, even a space, to refuse the address.
    RunTable({
        {0, "C101    X", 1, U, 0, 0, 0},
        {0, "M101     ", 1, U, 0, 0, 0},
        {1, "M0101    ", 1, U, 0, 0, 0},
        {1, "C06501  7", 1, U, 0, 0, 0},
        {0, "M10123456789012345678901234567890", 1, U, 0, 0, 0},
    });
}

// Refusal must come from looking at the ninth character without reading a tenth.
TEST(ParseTagAddress, ReadsNoMoreThanNineCharactersOfALongAddress) {
    // Nine characters and no terminator: the sanitizer build catches any
    // read past them.
    std::unique_ptr<char[]> text(new char[9]);
    std::memcpy(text.get(), "M101     ", 9);
    ParseParams params = HostBlock(text.get(), 84);
    EXPECT_EQ(Call(ParseTagAddress, 0, params), LUM_REFUSED);
    EXPECT_EQ(params.unit, kSentinel);
}

// A null address, null context, null params or null request is each refused. The context is
// compared byte for byte so that even a partial write to it would show.
TEST(ParseTagAddress, MissingPiecesAreRefusedAndNothingIsTouched) {
    StationContext context = ContextFor(1);
    const StationContext contextBefore = context;

    ParseParams params = HostBlock(nullptr, 84);
    DriverRequest noAddress{&context, LUM_SINGLE_PARSE, 1, 0, &params};
    EXPECT_EQ(ParseTagAddress(&noAddress), LUM_REFUSED);
    EXPECT_EQ(params.unit, kSentinel);
    EXPECT_EQ(params.pointKind, kSentinel);
    EXPECT_EQ(params.always255, kSentinel);

    params = HostBlock("M0101", 84);
    DriverRequest noContext{nullptr, LUM_SINGLE_PARSE, 1, 0, &params};
    EXPECT_EQ(ParseTagAddress(&noContext), LUM_REFUSED);
    EXPECT_EQ(params.unit, kSentinel);
    EXPECT_EQ(params.pointKind, kSentinel);
    EXPECT_EQ(params.always32, kSentinel);

    DriverRequest noParams{&context, LUM_SINGLE_PARSE, 1, 0, nullptr};
    EXPECT_EQ(ParseTagAddress(&noParams), LUM_REFUSED);
    EXPECT_EQ(ParseTagAddress(nullptr), LUM_REFUSED);
    EXPECT_EQ(std::memcmp(&context, &contextBefore, sizeof context), 0);
}

// Bytes 97 to 127 lose 32, so '{' becomes '[' and 127 becomes 95. Every byte below 97 or from 128
// up comes back unchanged.
TEST(UpperChar, LowersOnlyBytesFrom97To127) {
    struct Case {
        unsigned char in;
        unsigned char out;
    };
    const Case cases[] = {
        {'a', 'A'}, {'c', 'C'}, {'m', 'M'}, {'z', 'Z'}, {'{', '['}, {127, 95},    {'`', '`'},   {'A', 'A'},
        {'M', 'M'}, {'0', '0'}, {' ', ' '}, {0, 0},     {128, 128}, {0x83, 0x83}, {0xE3, 0xE3}, {255, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<unsigned char>(vorev::UpperChar(static_cast<char>(c.in))), c.out)
            << "byte " << static_cast<int>(c.in);
    }
}

// Eight '#' bytes follow the copy, so any write past its eight positions would show. The copy is
// uppercased and padded with spaces. A source longer than eight characters returns false and
// leaves the guard intact.
TEST(CopyTagAddress, FillsWithSpacesAndNeverWritesPastEightPositions) {
    struct Guarded {
        vorev::TagAddressCopy copy;
        char after[8];
    };
    Guarded area;
    std::memset(&area, '#', sizeof area);

    EXPECT_TRUE(vorev::CopyTagAddress("c1", area.copy));
    EXPECT_EQ(std::string(area.copy.data(), 8), "C1      ");
    EXPECT_TRUE(vorev::CopyTagAddress("m0101 7x", area.copy));
    EXPECT_EQ(std::string(area.copy.data(), 8), "M0101 7X");
    EXPECT_TRUE(vorev::CopyTagAddress("", area.copy));
    EXPECT_EQ(std::string(area.copy.data(), 8), "        ");

    EXPECT_FALSE(vorev::CopyTagAddress("M1010000000000000000000", area.copy));
    EXPECT_EQ(std::string(area.after, 8), "########");
}

// Replacing entry 0 with "C" makes "M101" fail, which shows that entry 0 lists the characters
// allowed at position 1.
TEST(CheckTagAddress, UsesTheTableItIsGiven) {
    vorev::TagAddressCopy copy;
    ASSERT_TRUE(vorev::CopyTagAddress("M101", copy));
    EXPECT_TRUE(vorev::CheckTagAddress(vorev::kTagPositionTable, copy));

    vorev::TagPositionTable onlyC = vorev::kTagPositionTable;
    onlyC[0] = "C";
    EXPECT_FALSE(vorev::CheckTagAddress(onlyC, copy));
}

struct BlockCase {
    std::int32_t translator;
    const char* address;
    std::int32_t count;
    std::int32_t result;
};

// Exactly one notice line is logged per call, whatever the result. Acceptance needs monitor point
// 1 and count 84; on translator 1, "M101" (unit 10) and "M011" (unit 1) both decode to point 1.
// "M0101" on translator 0 is point 10 and is refused.
TEST(BlockParse, AcceptsOnlyMonitorPointOneWithCount84AndLogsEveryCall) {
    const BlockCase cases[] = {
        {0, "M101", 84, 0},  {0, "M101", 83, 1}, {0, "M102", 84, 1},  // point 2
        {0, "M0101", 84, 1},                                          // point 10
        {0, "C101", 84, 1},                                           // control point
        {0, "M185", 84, 1},                                           // invalid address
        {1, "M0101", 84, 0}, {1, "M101", 84, 0},                      // unit 10
        {1, "M0102", 84, 1},                                          // point 2
        {1, "M011", 84, 0},  {1, "C001", 84, 1},                      // control point 1
        {0, "m101", 84, 0},  {0, "M1O1", 84, 1},                      // position 3
        {0, "M101", 0, 1},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE("translator " + std::to_string(c.translator) + " address '" + c.address + "' count " +
                     std::to_string(c.count));
        vorev_test::ClearLog();
        ParseParams params = HostBlock(c.address, c.count);
        EXPECT_EQ(Call(BlockParse, c.translator, params), c.result);
        EXPECT_EQ(params.hostWord1, kHostWord1);
        EXPECT_EQ(params.hostWord2, kHostWord2);
        EXPECT_EQ(params.count, c.count);

        const auto log = vorev_test::CapturedLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].level, vorev::kLevelNotice);
        EXPECT_EQ(log[0].text, std::string("VOREV: BlockParse called tag '") + c.address + "'");
    }
}

// The address is parsed before the point and count are checked, so a refusal at that later step
// leaves the decoded fields written.
TEST(BlockParse, RefusingAValidAddressKeepsTheParseResults) {
    ParseParams params = HostBlock("M102", 84);
    EXPECT_EQ(Call(BlockParse, 0, params), LUM_REFUSED);
    EXPECT_EQ(params.unit, 49);
    EXPECT_EQ(params.pointKind, M);
    EXPECT_EQ(params.pointNumber, 2);
    EXPECT_EQ(params.always255, 255);
    EXPECT_EQ(params.always32, 32);

    params = HostBlock("M0101", 83);
    EXPECT_EQ(Call(BlockParse, 1, params), LUM_REFUSED);
    EXPECT_EQ(params.unit, 1);
    EXPECT_EQ(params.pointNumber, 1);
}

// A null address, null params or null request logs an empty tag. A null context still logs the
// address, so the log line comes before that check. The unit stays at kSentinel in both refused
// parses.
TEST(BlockParse, MissingAddressLogsAnEmptyNameAndIsRefused) {
    vorev_test::ClearLog();
    ParseParams params = HostBlock(nullptr, 84);
    EXPECT_EQ(Call(BlockParse, 0, params), LUM_REFUSED);
    EXPECT_EQ(params.unit, kSentinel);

    StationContext context = ContextFor(0);
    DriverRequest noParams{&context, LUM_BLOCK_PARSE, 1, 0, nullptr};
    EXPECT_EQ(BlockParse(&noParams), LUM_REFUSED);
    EXPECT_EQ(BlockParse(nullptr), LUM_REFUSED);

    params = HostBlock("M101", 84);
    DriverRequest noContext{nullptr, LUM_BLOCK_PARSE, 1, 0, &params};
    EXPECT_EQ(BlockParse(&noContext), LUM_REFUSED);
    EXPECT_EQ(params.unit, kSentinel);

    const std::vector<std::string> expected = {
        "VOREV: BlockParse called tag ''",
        "VOREV: BlockParse called tag ''",
        "VOREV: BlockParse called tag ''",
        "VOREV: BlockParse called tag 'M101'",
    };
    EXPECT_EQ(vorev_test::CapturedTexts(), expected);
}

// The log line is cut to exactly kMaxLogLine characters but keeps its prefix and the start of the
// tag.
TEST(BlockParse, AVeryLongAddressIsLoggedCutAndRefused) {
    vorev_test::ClearLog();
    const std::string address = "M101" + std::string(3000, 'x');
    ParseParams params = HostBlock(address.c_str(), 84);
    EXPECT_EQ(Call(BlockParse, 0, params), LUM_REFUSED);
    EXPECT_EQ(params.unit, kSentinel);

    const auto texts = vorev_test::CapturedTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].size(), static_cast<std::size_t>(vorev::kMaxLogLine));
    EXPECT_EQ(texts[0].rfind("VOREV: BlockParse called tag 'M101xxx", 0), 0u);
}

// Each call parses in its own working copy, so stations on different threads
// may parse at the same time.
TEST(ParseTagAddress, ParsesOnTwoThreadsAtOnceKeepTheirOwnResults) {
    // Enough rounds that a working area shared between calls shows up here.
    constexpr int kRounds = 50000;
    // The two threads wait on this counter until both have started, and count mismatched results
    // in the other.
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};

    // The case is taken by value, so each thread compares against its own expected unit, kind and
    // point.
    auto worker = [&](const ParseCase c) {
        // Both threads start parsing together.
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i) {
            ParseParams params = HostBlock(c.address, 84);
            const std::int32_t result = Call(ParseTagAddress, c.translator, params);
            if (result != c.result || params.unit != c.unit || params.pointKind != c.pointKind ||
                params.pointNumber != c.pointNumber) {
                ++wrong;
            }
        }
    };
    // A monitor address and a control address decode to different units, kinds and points. A
    // working area shared between the calls would therefore mix their results.
    std::thread monitor(worker, ParseCase{1, "M6484", 0, W, 64, M, 84});
    std::thread control(worker, ParseCase{1, "C06501", 0, W, 0, C, 65});
    monitor.join();
    control.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
