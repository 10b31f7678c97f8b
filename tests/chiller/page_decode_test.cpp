#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chiller/page_decode.h"
#include "support/host_log.h"

namespace {

using vorev_test::CapturedLog;
using vorev_test::LogEntry;

constexpr int kSlots = LUM_VALUES_PER_BLOCK;

const char kStart[] = "VOREV: StoreData() start storing 83 items...";
const char kCompleted[] = "VOREV: StoreData() storing 83 items completed or <CR> not found...";
const char kInvalid[] = "VOREV: StoreData() failed. Invalid telegram";

// What the host had in slot k before the read.
float Untouched(int slot) { return 1000.0f + static_cast<float>(slot); }

// The host's array, followed by a guard that no write may reach.
struct HostValues {
    HostValues() {
        for (int k = 0; k < kSlots; ++k) values[k] = Untouched(k);
        for (float& g : guard) g = -4242.0f;
    }
    float values[kSlots];
    float guard[4];
};

struct Decoded {
    HostValues host;
    std::vector<LogEntry> log;

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const LogEntry& entry : log) texts.push_back(entry.text);
        return texts;
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const LogEntry& entry : log) n += entry.text.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

// Decodes `bytes` from a buffer of exactly `size` bytes (on the heap, so that a
// read beyond it is caught under the address sanitizer). Bytes past the
// given text are zero.
Decoded DecodeBuffer(const std::string& bytes, std::size_t size) {
    const std::unique_ptr<char[]> buffer(new char[size]());  // never null, even for size 0
    if (size > 0) std::memcpy(buffer.get(), bytes.data(), std::min(size, bytes.size()));
    Decoded decoded;
    vorev_test::ClearLog();
    vorev::StoreData(decoded.host.values, buffer.get(), size);
    decoded.log = CapturedLog();
    for (float g : decoded.host.guard) EXPECT_EQ(g, -4242.0f) << "write beyond the 83 values";
    return decoded;
}

// As BlockRead hands it over: the text, zero-terminated, in the receive buffer.
Decoded Decode(const std::string& text) {
    return DecodeBuffer(text, std::max<std::size_t>(LUM_RX_SIZE, text.size() + 1));
}

// A first line, then every line followed by its carriage return.
std::string Text(const std::vector<std::string>& lines, const std::string& tail = "") {
    std::string text = "MONITOR UNIT 01 HEADER\r";
    for (const std::string& line : lines) text += line + "\r";
    return text + tail;
}

// Every slot holds what `stored` says, or the host's own value.
void ExpectSlots(const Decoded& decoded, const std::map<int, float>& stored) {
    for (int k = 0; k < kSlots; ++k) {
        const auto it = stored.find(k);
        const float expected = it == stored.end() ? Untouched(k) : it->second;
        EXPECT_EQ(decoded.host.values[k], expected) << "slot " << k;
    }
}

std::string StoringOf(float value) {
    char line[512];
    std::snprintf(line, sizeof line, "VOREV: StoreData() storing %f", static_cast<double>(value));
    return line;
}

std::string ItemLine(const std::string& item) {
    return "VOREV: StoreData() Storing value from Data String '" + item + "'";
}

TEST(StoreData, WorkedExample) {
    const Decoded decoded = Decode(Text(
        {
            "MONITOR UNIT 01",     // slot 0: not a P-line
            "P01 LEAVING 44.5 F",  // slot 1
            "P02 PUMP ON  ",       // slot 2: open word
            "P03 VALVE CLOSED",    // slot 3: closed word
            "P04 STARTS 1234",     // slot 4: no "."
            "P05 DIFF -2.75 PSI",  // slot 5
            "P06 OPENING 45.0 %",  // slot 6: " OPEN" inside the label
            "P07 RATIO 12. A.B",   // slot 7: the number starts before "A.B"
        },
        "*"));
    ExpectSlots(decoded, {{1, 44.5f}, {2, 0.0f}, {3, 1.0f}, {5, -2.75f}, {6, 0.0f}, {7, 0.0f}});
    ASSERT_FALSE(decoded.log.empty());
    EXPECT_EQ(decoded.log.back().text, kCompleted);
}

TEST(StoreData, MessagesOfASmallText) {
    const Decoded decoded = Decode(
        Text({"P01 LEAVING 44.5 F", "P02 PUMP ON  ", "P03 VALVE CLOSED", "P04 STARTS 1234", "COMMENT %s%n 1.5"}));
    const std::vector<std::string> expected = {
        kStart,
        ItemLine("P01 LEAVING 44.5 F\r"),
        StoringOf(44.5f),
        ItemLine("P02 PUMP ON  \r"),
        "VOREV: StoreData() DataStr: 'P02 PUMP ON  \r' storing 0",
        ItemLine("P03 VALVE CLOSED\r"),
        "VOREV: StoreData() DataStr: 'P03 VALVE CLOSED\r' storing 1",
        ItemLine("P04 STARTS 1234\r"),
        ItemLine("COMMENT %s%n 1.5\r"),
        kCompleted,
    };
    EXPECT_EQ(decoded.Texts(), expected);
    for (const LogEntry& entry : decoded.log) {
        EXPECT_EQ(entry.level, 32) << entry.text;
        EXPECT_EQ(entry.format, "%s") << "received text must never reach a format";
    }
}

TEST(StoreData, StateWordsAndTheirPolarity) {
    struct Case {
        const char* line;
        bool stored;
        float value;
    };
    const Case cases[] = {
        {"P01 PUMP ON  ", true, 0.0f},
        {"P01 PUMP OFF ", true, 1.0f},
        {"P01 VALVE OPEN", true, 0.0f},
        {"P01 VALVE CLOSE", true, 1.0f},
        {"P01 CONTACT MADE", true, 1.0f},
        {"P01 VALVECLOSED", true, 1.0f},         // "CLOSE" needs no space before it
        {"P12 CLOSE APPROACH 2.5", true, 1.0f},  // state words come before the number
        {"P06 OPENING 45.0 %", true, 0.0f},      // words count in the label too
        {"P01 PUMP ON  CLOSE", true, 0.0f},      // open is tested first
        {"P01 FAN ON", false, 0.0f},             // " ON" before the carriage return is no open word
        {"P01 FAN ON 2.5", true, 2.5f},          // " ON " with one space: on to the number
        {"P01 PUMP OFF", false, 0.0f},           // " OFF" needs its trailing space
        {"P01 PUMP OFF 3.5", true, 1.0f},
        {"P01 ONE 1.5", true, 1.5f},
        {"P01 pump on  ", false, 0.0f},  // the words are upper case
        {"P01 XOPEN 7.5", true, 7.5f},   // " OPEN" needs its space
        {"P01 XMADE 7.5", true, 7.5f},
        {"OPEN VALVE", false, 0.0f},  // not a P-line at all
        {"P01 \tON  ", false, 0.0f},  // a tab is not the space of " ON  "
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Decoded decoded = Decode(Text({c.line}));
        if (c.stored) {
            ExpectSlots(decoded, {{0, c.value}});
        } else {
            ExpectSlots(decoded, {});
        }
    }
}

TEST(StoreData, TwoStateLinesInARowFillTwoSlots) {
    const Decoded decoded = Decode(Text({"P01 A ON  ", "P02 B OFF ", "P03 C 3.25", "", "P05 D 5.5"}));
    ExpectSlots(decoded, {{0, 0.0f}, {1, 1.0f}, {2, 3.25f}, {4, 5.5f}});
    EXPECT_EQ(decoded.Count("VOREV: StoreData() Storing value from Data String"), 5);
}

TEST(StoreData, MeasuredValues) {
    struct Case {
        const char* line;
        bool stored;
        float value;
    };
    const Case cases[] = {
        {"P20 COUNT 150", false, 0.0f},
        {"P20 COUNT 150.", true, 150.0f},
        {"P01 A 1.5 B 2.5 C", true, 2.5f},  // the last "." decides
        {"P01 A 1.5 B 2 C", true, 1.5f},
        {"P01 T 1.5e2", true, 150.0f},
        {"P01 T +1.25E-1 X", true, 0.125f},
        {"P01 T .5", true, 0.5f},
        {"P01 T -.5", true, -0.5f},
        {"P01 T 7.5kPa", true, 7.5f},  // the number ends at the first other character
        {"P01 T 1e.", true, 1.0f},     // an "e" without digits ends the number
        {"P01 T X.5", true, 0.0f},     // no number after the space: 0
        {"P01 T .", true, 0.0f},
        {"P01 T -", false, 0.0f},
        {"P01.5", false, 0.0f},             // no space before the "."
        {"P 1.5", true, 1.5f},              // a space at position 1 counts
        {"P01 10.5\n", true, 10.5f},        // a line feed is an ordinary character
        {"P01 A\t2.5", true, 0.0f},         // the space before "A" starts: "A" is no number
        {"P01 A \t\v\f\n2.5", true, 2.5f},  // white space after the space is skipped
        {"P01 T 0.1", true, 0.1f},
        {"P01 T 3.4028235e38", true, FLT_MAX},
        {"P01 T 1e39.", true, HUGE_VALF},
        {"P01 T -1e400.", true, -HUGE_VALF},
        {"P01 T 1e-400.", true, 0.0f},
        {"P01 T 1.4e-45", true, 1.4e-45f},  // the smallest subnormal float
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Decoded decoded = Decode(Text({c.line}));
        std::vector<std::string> messages = {kStart, ItemLine(std::string(c.line) + "\r")};
        if (c.stored) {
            ExpectSlots(decoded, {{0, c.value}});
            messages.push_back(StoringOf(c.value));
        } else {
            ExpectSlots(decoded, {});
        }
        messages.push_back(kCompleted);
        EXPECT_EQ(decoded.Texts(), messages);
    }
}

TEST(StoreData, HexInfinityAndNanTextAreNotNumbers) {
    // strtod would read these; the monitor text knows only decimal numbers.
    const Decoded decoded = Decode(
        Text({"P05 X 0x1p3.", "P05 X nan.", "P05 X inf.", "P05 X INFINITY.", "P05 X -nan(1).", "P05 X 0x10 2.5"}));
    ExpectSlots(decoded, {{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}, {4, 0.0f}, {5, 2.5f}});
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(std::signbit(decoded.host.values[k])) << k;
}

TEST(StoreData, PointLines) {
    const Decoded decoded = Decode(Text({
        "P 7 TEMP 10.5",  // white space before the number is skipped
        "PRESSURE 10.5",  // no number after the "P"
        " P01 A 1.5",     // a space before the "P"
        "\nP01 A 2.5",    // a line feed before the "P"
        "P-1 A 3.5", "P +1 A 4.5", "P99 A 5.5",
        "P+ 1 A 6.5",  // a sign must be followed by its digit
    }));
    ExpectSlots(decoded, {{0, 10.5f}, {4, 3.5f}, {5, 4.5f}, {6, 5.5f}});
}

TEST(IsPointLine, ReadsAsScanfWithPAndTwoDigits) {
    const char* const items[] = {
        "P01 X\r",
        "P1 X\r",
        "P7\r",
        "P 7 X\r",
        "P +1\r",
        "P-1\r",
        "P+1\r",
        "P-12\r",
        "P12345\r",
        "P 0x\r",
        "P\t\n\v\f 5\r",
        "P\r",
        "P   \r",
        "P\r5",
        "P+\r",
        "P-\r",
        "P+ 1\r",
        "P++1\r",
        "P--1\r",
        "P+-1\r",
        "PX1\r",
        "p01\r",
        " P01\r",
        "\nP01\r",
        "\rP01\r",
        "P\xA0"
        "5\r",
        "PP1\r",
        "P.5\r",
        "",
        "P",
        "P0",
        "P-0",
        "P 00\r",
    };
    for (const char* item : items) {
        int number = 0;
        const bool scanned = std::sscanf(item, "P%02d", &number) == 1;
        EXPECT_EQ(vorev::IsPointLine(item), scanned) << '"' << item << '"';
    }
    EXPECT_TRUE(vorev::IsPointLine("P 7 TEMP 10.5\r"));
    EXPECT_TRUE(vorev::IsPointLine("P-1\r"));
    EXPECT_TRUE(vorev::IsPointLine("P +1\r"));
    EXPECT_FALSE(vorev::IsPointLine("PRESSURE 10.5\r"));
    EXPECT_FALSE(vorev::IsPointLine("P+ 1\r"));
}

TEST(ParseDecimal, AgreesWithStrtodOnDecimalText) {
    const std::string zeros(400, '0');
    const std::string inputs[] = {
        "0",
        "44.5",
        " -2.75 PSI",
        "+3",
        "5.",
        ".5",
        "-.5",
        "+.5",
        "0001.5",
        "1e3",
        "1E+3",
        "1.5e-2",
        "  \t\n12.25xyz",
        "123456789012345678901234567890.5",
        "0.1",
        "0.30000000000000004",
        "1e308",
        "1.7976931348623157e308",
        "4.9e-324",
        "2.2250738585072014e-308",
        "1e",
        "1e+",
        "1e-",
        "7e2.5",
        "-0",
        "-0.0e5",
        "1" + zeros + ".",
        "0." + zeros + "1e400",
        "9" + zeros + "e-350",
        "1e99999999999999999999",
        "-1e400",
        "1e-400",
        "-1e-99999999999999999999",
        "0e99999999999999999999",
        "3.4028235677973366e38",
    };
    for (const std::string& input : inputs) {
        const double expected = std::strtod(input.c_str(), nullptr);
        const double parsed = vorev::ParseDecimal(input.c_str());
        EXPECT_EQ(std::memcmp(&parsed, &expected, sizeof parsed), 0) << input << ": " << parsed << " vs " << expected;
    }
}

TEST(ParseDecimal, ReadsNothingButDecimalText) {
    const char* const inputs[] = {"",
                                  " ",
                                  ".",
                                  "+",
                                  "-",
                                  "+.",
                                  "-.e5",
                                  "e5",
                                  "x1",
                                  "0x1p3",
                                  "0X10",
                                  "nan",
                                  "-nan",
                                  "NAN(123)",
                                  "inf",
                                  "-infinity",
                                  "INF",
                                  "\xA0"
                                  "5",
                                  ",5"};
    for (const char* input : inputs) {
        const double parsed = vorev::ParseDecimal(input);
        EXPECT_EQ(parsed, 0.0) << input;
        EXPECT_FALSE(std::isnan(parsed)) << input;
    }
    EXPECT_EQ(vorev::ParseDecimal("0x1p3"), 0.0);
    EXPECT_EQ(vorev::ParseDecimal("12,5"), 12.0);
}

TEST(NearestFloat, RoundsToNearestAndOverflowsToInfinity) {
    const double edge = 0x1.ffffffp+127;  // halfway between FLT_MAX and 2^128
    EXPECT_EQ(vorev::NearestFloat(0.1), 0.1f);
    EXPECT_EQ(vorev::NearestFloat(-2.75), -2.75f);
    EXPECT_EQ(vorev::NearestFloat(FLT_MAX), FLT_MAX);
    EXPECT_EQ(vorev::NearestFloat(std::nextafter(edge, 0.0)), FLT_MAX);
    EXPECT_EQ(vorev::NearestFloat(-std::nextafter(edge, 0.0)), -FLT_MAX);
    EXPECT_EQ(vorev::NearestFloat(edge), HUGE_VALF);
    EXPECT_EQ(vorev::NearestFloat(-edge), -HUGE_VALF);
    EXPECT_EQ(vorev::NearestFloat(1e300), HUGE_VALF);
    EXPECT_EQ(vorev::NearestFloat(HUGE_VAL), HUGE_VALF);
    EXPECT_EQ(vorev::NearestFloat(-HUGE_VAL), -HUGE_VALF);
    EXPECT_EQ(vorev::NearestFloat(1e-50), 0.0f);
    EXPECT_EQ(vorev::NearestFloat(1.4e-45), 1.4e-45f);
}

TEST(StoreData, TextWithoutCarriageReturnIsInvalid) {
    for (const std::string& text :
         {std::string("MONITOR UNIT 01 P01 A 1.5"), std::string(), std::string("P01 A 1.5\n")}) {
        const Decoded decoded = Decode(text);
        EXPECT_EQ(decoded.Texts(), std::vector<std::string>{kInvalid});
        ExpectSlots(decoded, {});
    }
}

TEST(StoreData, FirstCarriageReturnIsTheLastCharacter) {
    const Decoded decoded = Decode("P01 A 1.5\r");  // the first line is never decoded
    EXPECT_EQ(decoded.Texts(), (std::vector<std::string>{kStart, kCompleted}));
    ExpectSlots(decoded, {});
}

TEST(StoreData, RunningOutOfLinesKeepsTheRestOfTheSlots) {
    const Decoded decoded = Decode(Text({"P01 A 1.5", "P02 B 2.5", "P03 C 3.5"}, "P04 D 4.5 *"));
    ExpectSlots(decoded, {{0, 1.5f}, {1, 2.5f}, {2, 3.5f}});
    EXPECT_EQ(decoded.Count(kCompleted), 1);
    EXPECT_EQ(decoded.log.back().text, kCompleted);
}

std::vector<std::string> NumberedLines(int count) {
    std::vector<std::string> lines;
    for (int k = 0; k < count; ++k) lines.push_back("P" + std::to_string(k % 100) + " V " + std::to_string(k) + ".5");
    return lines;
}

std::map<int, float> NumberedValues() {
    std::map<int, float> values;
    for (int k = 0; k < kSlots; ++k) values[k] = static_cast<float>(k) + 0.5f;
    return values;
}

TEST(StoreData, ExactlyEightyThreeLines) {
    const Decoded decoded = Decode(Text(NumberedLines(kSlots)));
    ExpectSlots(decoded, NumberedValues());
    // The 84th carriage return is never looked for: no completion message.
    EXPECT_EQ(decoded.Count(kCompleted), 0);
    EXPECT_EQ(decoded.Count("VOREV: StoreData() Storing value from Data String"), kSlots);
}

TEST(StoreData, LinesAfterTheEightyThirdAreNotDecoded) {
    for (int lines : {84, 90}) {
        const Decoded decoded = Decode(Text(NumberedLines(lines)));
        ExpectSlots(decoded, NumberedValues());
        EXPECT_EQ(decoded.Count(kCompleted), 0);
        EXPECT_EQ(decoded.Count("VOREV: StoreData() Storing value from Data String"), kSlots);
        EXPECT_EQ(decoded.Count(StoringOf(83.5f)), 0);
        EXPECT_EQ(decoded.log.back().text, StoringOf(82.5f));
    }
}

TEST(StoreData, LongLinesKeepTheirFirst298CharactersAndOneSlot) {
    const std::string fits = "P01 A 1.5 " + std::string(vorev::kMaxItemChars - 10, 'x');    // 298 characters
    const std::string tooLong = "P02 B 2.5 " + std::string(vorev::kMaxItemChars - 9, 'y');  // 299 characters
    const std::string veryLong = "P03 C " + std::string(1000, 'z') + " 9.5";                // value beyond the cut
    const std::string cutNumber = "P04 D " + std::string(vorev::kMaxItemChars - 10, 'w') + " 12.75";  // cut after "12."
    ASSERT_EQ(fits.size(), 298u);
    const Decoded decoded = Decode(Text({fits, tooLong, veryLong, cutNumber, "P05 E 5.5"}));

    ExpectSlots(decoded, {{0, 1.5f}, {1, 2.5f}, {3, 12.0f}, {4, 5.5f}});
    EXPECT_EQ(decoded.Count(ItemLine(fits + "\r")), 1);
    EXPECT_EQ(decoded.Count(ItemLine(tooLong.substr(0, 298) + "\r")), 1);
    EXPECT_EQ(decoded.Count(ItemLine(veryLong.substr(0, 298) + "\r")), 1);
    EXPECT_EQ(decoded.Count(ItemLine(cutNumber.substr(0, 298) + "\r")), 1);
    EXPECT_EQ(decoded.Count("VOREV: StoreData() Storing value from Data String"), 5);
    EXPECT_EQ(decoded.Count(kCompleted), 1);
}

TEST(StoreData, NeverReadsBeyondTheGivenSize) {
    const std::string text = "HEAD\rP01 A 1.5\rP02 B 2.5\r";
    {  // the whole text, not terminated: both lines
        const Decoded decoded = DecodeBuffer(text, text.size());
        ExpectSlots(decoded, {{0, 1.5f}, {1, 2.5f}});
        EXPECT_EQ(decoded.log.back().text, kCompleted);
    }
    {  // the size ends before the last carriage return
        const Decoded decoded = DecodeBuffer(text, text.size() - 1);
        ExpectSlots(decoded, {{0, 1.5f}});
        EXPECT_EQ(decoded.log.back().text, kCompleted);
    }
    {  // the size ends before the first carriage return
        const Decoded decoded = DecodeBuffer(text, 4);
        EXPECT_EQ(decoded.Texts(), std::vector<std::string>{kInvalid});
        ExpectSlots(decoded, {});
    }
    {  // a zero byte ends the text before the size does
        const Decoded decoded = DecodeBuffer(std::string("HEAD\rP01 A 1.5\0\rP02 B 2.5\r", 26), 26);
        EXPECT_EQ(decoded.Texts(), (std::vector<std::string>{kStart, kCompleted}));
        ExpectSlots(decoded, {});
    }
    {  // a size of 0 reads nothing
        const Decoded decoded = DecodeBuffer(text, 0);
        EXPECT_EQ(decoded.Texts(), std::vector<std::string>{kInvalid});
    }
    {  // a long line in a text that is cut inside it
        const std::string longLine = "HEAD\rP01 A 1.5 " + std::string(500, 'q');
        const Decoded decoded = DecodeBuffer(longLine, longLine.size());
        ExpectSlots(decoded, {});
        EXPECT_EQ(decoded.log.back().text, kCompleted);
    }
}

TEST(StoreData, NullTextOrValuesStoreNothing) {
    vorev_test::ClearLog();
    vorev::StoreData(nullptr, "HEAD\rP01 A 1.5\r", 16);
    vorev::StoreData(nullptr, nullptr, 100);
    HostValues host;
    vorev::StoreData(host.values, nullptr, 100);
    EXPECT_EQ(host.values[0], Untouched(0));
}

// Restores the C locale however the test ends.
struct CommaLocale {
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8",
                                 "German_Germany.1252"}) {
            if (std::setlocale(LC_ALL, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                active = true;
                return;
            }
        }
        std::setlocale(LC_ALL, "C");
    }
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
    bool active = false;
};

TEST(StoreData, DecimalPointIsAPointWhateverTheLocale) {
    CommaLocale locale;
    if (!locale.active) GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Under this locale strtod would stop at the ".".
    EXPECT_EQ(std::strtod("44.5", nullptr), 44.0);
    const Decoded decoded = Decode(Text({"P01 LEAVING 44.5 F", "P02 DIFF -2.75e1", "P03 X 12,5."}));
    ExpectSlots(decoded, {{0, 44.5f}, {1, -27.5f}, {2, 12.0f}});
    EXPECT_EQ(vorev::ParseDecimal("0.1"), 0.1);
}

}  // namespace
