// SingleParse and BlockParse on raw 32-bit ParseParams blocks: the fields the
// driver writes at +16..+32, the host's words at +4 and +8 that it must leave,
// and nothing written past the block.
#include <cstring>
#include <string>
#include <vector>

#include "bytes.h"
#include "checks.h"
#include "driver.h"
#include "support/host_log.h"

namespace wine_checks {
namespace {

// Bytes of one 32-bit ParseParams block. CaseProblem's buffers add four guard bytes after it, and
// the checks read words at +0 through +32.
constexpr std::size_t kParseSize = 36;
// Patterns put in the host's words at +4 and +8; every written case must find them unchanged after
// the call.
constexpr std::uint32_t kHostWord1 = 0x11111111u;
constexpr std::uint32_t kHostWord2 = 0x22222222u;
// Fill for every byte of the block before the call, so a case that must not be written can be
// compared byte for byte with its copy.
constexpr unsigned char kUnwritten = 0x5A;
// Fill for the four guard bytes past the block; any other value found there after the call is
// reported with its index.
constexpr unsigned char kBeyond = 0xA5;

// One tag and what the call must give back: the result, and for written cases the unit, point kind
// (a character code such as 'C') and point number expected at +16, +20 and +24.
struct ParseCase {
    const char* address;
    std::int32_t count;  // read by BlockParse only
    std::int32_t result;
    bool written;  // false: the block must come back as it went in
    std::int32_t unit;
    std::int32_t pointKind;
    std::int32_t pointNumber;
};

// Results of the translator's own rules, taken from valid and invalid tags
// of both kinds; a limit that fails leaves what was parsed in the block.
const std::vector<ParseCase> kSingleKind0 = {
    {"C101", 0, 0, true, 49, 'C', 1},   {"c101", 0, 0, true, 49, 'C', 1},   {"C101    ", 0, 0, true, 49, 'C', 1},
    {"C110", 0, 0, true, 49, 'C', 10},  {"C111", 0, 1, true, 49, 'C', 11},  {"M101", 0, 0, true, 49, 'M', 1},
    {"M0101", 0, 0, true, 48, 'M', 10}, {"M184", 0, 0, true, 49, 'M', 84},  {"M185", 0, 1, true, 49, 'M', 85},
    {"M6584", 0, 0, true, 54, 'M', 58}, {"C10", 0, 1, false, 0, 0, 0},      {"C1O1", 0, 1, false, 0, 0, 0},
    {"X101", 0, 1, false, 0, 0, 0},     {"C101   X", 0, 1, false, 0, 0, 0}, {"", 0, 1, false, 0, 0, 0},
};

// For M tags under kind 1, the expected unit is the two digits after the letter and the point is
// the rest. M6484 gives unit 64 and point 84, M101 gives unit 10 and point 1, and m905 gives unit
// 90 and point 5.
const std::vector<ParseCase> kSingleKind1 = {
    {"C101", 0, 0, true, 0, 'C', 1},    {"C064", 0, 0, true, 0, 'C', 64},   {"C06501", 0, 0, true, 0, 'C', 65},
    {"C065 7", 0, 0, true, 0, 'C', 65}, {"C06564", 0, 0, true, 0, 'C', 65}, {"C06565", 0, 1, true, 0, 'C', 65},
    {"C06500", 0, 1, true, 0, 'C', 65}, {"C067", 0, 1, true, 0, 'C', 67},   {"M101", 0, 0, true, 10, 'M', 1},
    {"M0101", 0, 0, true, 1, 'M', 1},   {"M011", 0, 0, true, 1, 'M', 1},    {"M184", 0, 0, true, 18, 'M', 4},
    {"M6484", 0, 0, true, 64, 'M', 84}, {"M6584", 0, 1, true, 65, 'M', 84}, {"m905", 0, 1, true, 90, 'M', 5},
    {"M0185", 0, 1, true, 1, 'M', 85},  {"C1O1", 0, 1, false, 0, 0, 0},
};

// Kind 0 expects the unit as the character code of the tag's second character and the point from
// the next two digits, so M0101 gives 48 and 10. BlockParse also wants count 84 and tag M at point
// 1. 83, M102, M0101, C101 and M185 give result 1 with the fields still written.
const std::vector<ParseCase> kBlockKind0 = {
    {"M101", 84, 0, true, 49, 'M', 1},  {"m101", 84, 0, true, 49, 'M', 1},   {"M101", 83, 1, true, 49, 'M', 1},
    {"M102", 84, 1, true, 49, 'M', 2},  {"M0101", 84, 1, true, 48, 'M', 10}, {"C101", 84, 1, true, 49, 'C', 1},
    {"M185", 84, 1, true, 49, 'M', 85}, {"X101", 84, 1, false, 0, 0, 0},
};

// M0101 and M101 pass with count 84; point 2 or a count of 0 give result 1.
const std::vector<ParseCase> kBlockKind1 = {
    {"M0101", 84, 0, true, 1, 'M', 1},
    {"M101", 84, 0, true, 10, 'M', 1},
    {"M0102", 84, 1, true, 1, 'M', 2},
    {"M0101", 0, 1, true, 1, 'M', 1},
};

// Lays out the request as the driver receives it: the tag pointer at +0, the host's two words, and
// the count at +12. The rest of the block is kUnwritten and the four bytes past it are kBeyond.
void FillBlock(unsigned char (&block)[kParseSize + 4], const char* address, std::int32_t count) {
    std::memset(block, kUnwritten, sizeof block);
    PutPointer(block, 0, address);
    PutWord32(block, 4, kHostWord1);
    PutWord32(block, 8, kHostWord2);
    PutWord32(block, 12, static_cast<std::uint32_t>(count));
    std::memset(block + kParseSize, kBeyond, 4);
}

// Runs one tag through LumMain on a fresh zero-filled context of the given translator kind.
// Returns the case's problems as text, empty when the case holds. The copy taken before the call
// serves both the untouched-block comparison and the tag pointer expected back at +0.
std::string CaseProblem(std::int32_t command, int kind, const ParseCase& c) {
    StationContext context;
    std::memset(&context, 0, sizeof context);
    context.translator = kind;
    unsigned char block[kParseSize + 4];
    FillBlock(block, c.address, c.count);
    unsigned char before[sizeof block];
    std::memcpy(before, block, sizeof block);

    // Log size before the call, so the log checks below see only the lines this call added.
    const std::size_t logMark = vorev_test::CapturedSize();
    DriverRequest request{&context, command, 7, 0, block};
    const std::int32_t result = CallLumMain(request);

    std::string problems;
    if (result != c.result) {
        problems += "result " + std::to_string(result) + ", expected " + std::to_string(c.result) + "; ";
    }
    // A rejected tag must leave all 40 bytes as they were, guard bytes included.
    if (!c.written) {
        if (std::memcmp(block, before, sizeof block) != 0) problems += "the block was changed; ";
    } else {
        problems += CompareWord32(block, 0, Word32(before, 0));
        problems += CompareWord32(block, 4, kHostWord1);
        problems += CompareWord32(block, 8, kHostWord2);
        problems += CompareWord32(block, 12, static_cast<std::uint32_t>(c.count));
        problems += CompareWord32(block, 16, static_cast<std::uint32_t>(c.unit));
        problems += CompareWord32(block, 20, static_cast<std::uint32_t>(c.pointKind));
        problems += CompareWord32(block, 24, static_cast<std::uint32_t>(c.pointNumber));
        // The two fixed words expected after the point number, for every written case of both
        // kinds.
        problems += CompareWord32(block, 28, 255);
        problems += CompareWord32(block, 32, 32);
        // Only the four guard bytes are scanned: i runs from 36 to 39.
        for (std::size_t i = kParseSize; i < sizeof block; ++i) {
            if (block[i] != kBeyond) problems += "byte " + std::to_string(i) + " beyond the block was written; ";
        }
    }
    if (command == LUM_BLOCK_PARSE) {
        // Every BlockParse logs its entry with the tag as the host gave it, at level 0.
        const std::string expected = std::string("VOREV: BlockParse called tag '") + c.address + "'";
        const std::size_t at = vorev_test::FindCaptured(logMark, expected);
        // The comparison treats a position equal to CapturedSize() as no matching line; a matching
        // line must also have level 0.
        if (at == vorev_test::CapturedSize() || vorev_test::CapturedLog(at).front().level != 0)
            problems += "no level 0 line \"" + expected + "\"; ";
    } else if (vorev_test::CapturedSize() != logMark) {
        problems += "SingleParse logged a line; ";
    }
    if (problems.empty()) return problems;
    // A failed case is labelled with its tag, plus the count for BlockParse, e.g. "M101" count 83:
    // result 0, expected 1;
    const std::string count = command == LUM_BLOCK_PARSE ? " count " + std::to_string(c.count) : std::string();
    return "\"" + std::string(c.address) + "\"" + count + ": " + problems;
}

// Begin is called once per table, so a failing table shows the driver's log from its first case.
// All cases' problems go into one verdict, which passes only when every case returned an empty
// text.
void CheckTable(Report& report, const char* name, std::int32_t command, int kind, const std::vector<ParseCase>& cases) {
    report.Begin();
    std::string problems;
    for (const ParseCase& c : cases) problems += CaseProblem(command, kind, c);
    report.Verdict(std::string(name) + " translator kind " + std::to_string(kind) + ": " +
                       std::to_string(cases.size()) + " tags, 32-bit ParseParams bytes",
                   problems);
}

}  // namespace

// Four verdicts: SingleParse and BlockParse, each under translator kinds 0 and 1.
void CheckTagParsing(Report& report) {
    CheckTable(report, "SingleParse", LUM_SINGLE_PARSE, 0, kSingleKind0);
    CheckTable(report, "SingleParse", LUM_SINGLE_PARSE, 1, kSingleKind1);
    CheckTable(report, "BlockParse", LUM_BLOCK_PARSE, 0, kBlockKind0);
    CheckTable(report, "BlockParse", LUM_BLOCK_PARSE, 1, kBlockKind1);
}

}  // namespace wine_checks
