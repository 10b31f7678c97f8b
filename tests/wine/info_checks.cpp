// GetDriverInfo as the 32-bit host sees it: the block byte for byte and the
// two texts it points to.
#include <cstring>
#include <string>

#include "bytes.h"
#include "checks.h"
#include "driver.h"

namespace wine_checks {
namespace {

constexpr std::size_t kInfoSize = 32;
// Fill byte for the request block; any byte past kInfoSize that no longer holds it was written by
// the driver.
constexpr unsigned char kUntouched = 0xA5;

// Code page 437 frame and shading bytes.
const std::string kSide = "\xBA";
std::string Repeat(const char* c, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += c;
    return s;
}

// True when a 32-bit pointer taken from the block lies in [base, base + size) of the loaded
// library, so a text is dereferenced only when it points into that image.
bool InImage(std::uint32_t pointer) {
    const DriverImage& image = LoadedDriverImage();
    return pointer >= image.base && pointer < image.base + image.size;
}

std::string BannerLineProblem(int number, const std::string& line) {
    std::string expected;
    switch (number) {
        case 1: expected = "\xC9" + Repeat("\xCD", 59) + "\xBB"; break;
        case 2:
            expected = kSide + " " + Repeat("\xDB", 5) + Repeat("\xB2", 6) + Repeat("\xB1", 6) + Repeat("\xB0", 6) +
                       " L U M Y O " + Repeat("\xB0", 6) + Repeat("\xB1", 6) + Repeat("\xB2", 6) + Repeat("\xDB", 5) +
                       " " + kSide;
            break;
        case 3:
            expected =
                kSide + std::string(11, ' ') + "YORK INTERNATIONAL , driver Installed." + std::string(10, ' ') + kSide;
            break;
        case 4:
            expected = kSide + std::string(15, ' ') + "V.I.D ezuzoduz , Assci Protocol" + std::string(13, ' ') + kSide;
            break;
        case 6: expected = "\xC8" + Repeat("\xCD", 59) + "\xBC"; break;
        default: {
            // Line 5: the frame, 7 spaces, a text ending in "Version 7.00", spaces.
            const std::size_t version = line.find("Version 7.00");
            // Searching from size - 2 skips the closing frame byte at index 60, so this finds the
            // last non-space text character; "Version 7.00" is 12 characters, so its end sits at
            // version + 11.
            const std::size_t lastText = line.find_last_not_of(' ', line.size() - 2);
            if (line.size() == 61 && line.compare(0, 1, kSide) == 0 && line.compare(60, 1, kSide) == 0 &&
                line.compare(1, 7, std::string(7, ' ')) == 0 && line[8] != ' ' && version != std::string::npos &&
                lastText == version + 11) {
                return std::string();
            }
            return "line 5 \"" + Escaped(line) +
                   "\" is not the frame, 7 spaces, a text ending in \"Version 7.00\" "
                   "and spaces";
        }
    }
    if (line == expected) return std::string();
    return "line " + std::to_string(number) + " \"" + Escaped(line) + "\", expected \"" + Escaped(expected) + "\"";
}

std::string BannerProblem(const char* banner) {
    const std::string text(banner);
    // 379 = six lines of 63 bytes (the two-byte lead-in plus 61 characters) plus the final line
    // feed.
    if (text.size() != 379) return "length " + std::to_string(text.size()) + ", expected 379";
    if (text.back() != '\n') return "does not end with a line feed";
    // Six lines, each "\n " and 61 characters, then a last line feed.
    std::string problems;
    for (int n = 1; n <= 6; ++n) {
        const std::size_t at = static_cast<std::size_t>(n - 1) * 63;
        if (text.compare(at, 2, "\n ") != 0) {
            problems += "line " + std::to_string(n) + " does not begin with a line feed and a space; ";
            // A line without its lead-in is reported, and its content is not compared.
            continue;
        }
        const std::string problem = BannerLineProblem(n, text.substr(at + 2, 61));
        if (!problem.empty()) problems += problem + "; ";
    }
    return problems;
}

}  // namespace

void CheckDriverInfo(Report& report) {
    report.Begin();
    // Eight spare bytes past the 32-byte block catch any write beyond it.
    unsigned char block[kInfoSize + 8];
    std::memset(block, kUntouched, sizeof block);
    // No station context is passed: the info command is checked without one.
    DriverRequest request{nullptr, LUM_GET_DRIVER_INFO, 0, 0, block};
    const std::int32_t result = CallLumMain(request);

    std::string problems;
    if (result != LUM_DONE) problems += "result " + std::to_string(result) + "; ";
    // Offsets 4 and 8 are skipped here; they hold pointers and are checked by range further down.
    problems += CompareWord32(block, 0, 80);
    problems += CompareWord32(block, 12, LUM_CONTEXT_SIZE);
    problems += CompareWord32(block, 16, 4);
    problems += CompareWord16(block, 20, 9600);
    problems += CompareWord16(block, 22, 8);
    problems += CompareWord16(block, 24, 0);
    problems += CompareWord16(block, 26, 0);
    problems += CompareWord32(block, 28, 1);
    // Pointers come back as 32-bit little-endian words, which are addresses only because the host
    // is 32-bit.
    const std::uint32_t name = Word32(block, 4);
    const std::uint32_t banner = Word32(block, 8);
    if (!InImage(name)) problems += "+4: the name pointer is not inside vorev.dll; ";
    if (!InImage(banner)) problems += "+8: the banner pointer is not inside vorev.dll; ";
    for (std::size_t i = kInfoSize; i < sizeof block; ++i) {
        if (block[i] != kUntouched) problems += "byte " + std::to_string(i) + " beyond the block was written; ";
    }
    report.Verdict("GetDriverInfo: 32-byte block with no station (80, name, banner, 3060, 4, 9600, 8, 0, 0, 1)",
                   problems);
    // Texts are read only when both pointers lie in the image; otherwise this one failure replaces
    // both text verdicts.
    if (!InImage(name) || !InImage(banner)) {
        report.Fail("GetDriverInfo: texts", "the pointers do not point into the library");
        return;
    }

    // The word is widened back to a pointer; the InImage check above is what allows it to be read.
    const char* nameText = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(name));
    report.Verdict(
        "GetDriverInfo: equipment name \"YORK INTERNATIONAL\"",
        std::strcmp(nameText, "YORK INTERNATIONAL") == 0 ? std::string() : "got \"" + Escaped(nameText) + "\"");
    report.Verdict("GetDriverInfo: banner, 379 bytes of code page 437 in six framed lines",
                   BannerProblem(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(banner))));
}

}  // namespace wine_checks
