/*
 * Reads, checks and rewrites a station's init file the way the driver reads it. PrepareInitFile
 * builds the path, reads the file, and asks TranslatorOfText which kind the text selects. Only
 * when a kind is given and differs, or the file is missing, does it write InitFileText or
 * WithPlcAddress output, and then it collects warnings from the final text. TranslatorOfText and
 * WithPlcAddress both walk the text through SplitLines; TranslatorOfText judges each line through
 * KeptText and ValueAfter, which copy how the driver drops and cuts bytes.
 */
#include "init_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lumhost {

#if defined(_WIN32)
const char kInitFileLineEnd[] = "\r\n";
#else
const char kInitFileLineEnd[] = "\n";
#endif

namespace {

// Init files are a few lines; a larger file is not one to rewrite.
constexpr std::size_t kMaxInitFile = std::size_t{64} * 1024;

// Bytes the driver drops wherever they stand in a line.
bool Dropped(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Every byte up to the space and every byte from 0x80 up is dropped, so "Plc Address = 1" with
    // a CR is held as "PlcAddress=1".
    return byte <= 0x20 || byte >= 0x80;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;  // before the line feed (a CR stays in the line)
    bool ended = false;   // a line feed follows
};

// Splits at LF only, so a CR before it stays inside the line. Empty text gives no lines, and a
// final LF adds no empty line: "a\nb" gives two lines with the second not ended, while "a\n" gives
// one.
std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t feed = text.find('\n', begin);
        Line line;
        line.begin = begin;
        line.end = feed == std::string::npos ? text.size() : feed;
        line.ended = feed != std::string::npos;
        lines.push_back(line);
        begin = line.end + 1;
    }
    return lines;
}

// A line as the driver holds it: the kept bytes, at most this many.
constexpr std::size_t kKeptLineLength = 135;

// The kept bytes of a line, cut as the driver cuts them.
std::string KeptText(const std::string& text, const Line& line) {
    std::string kept;
    // Dropped bytes do not count toward the cap, so a 200-byte line with 70 blanks keeps all 130
    // other bytes; past 135 kept bytes the rest of the line, a value included, is lost.
    for (std::size_t i = line.begin; i < line.end && kept.size() < kKeptLineLength; ++i) {
        if (!Dropped(text[i])) kept += text[i];
    }
    return kept;
}

// The value after the first "=" of a kept line, as written and as the
// driver takes it: the low 16 bits of a number in the 32-bit range.
struct PlcValue {
    bool number = false;   // a digit was there
    bool plain = false;    // exactly 0 or 1 as written (leading zeros and a sign aside)
    bool illegal = false;  // outside the 32-bit range: the driver takes kind 0
    unsigned driverValue = 0;
};

PlcValue ValueAfter(const std::string& kept, std::size_t from) {
    PlcValue value;
    std::size_t i = from;
    const bool negative = i < kept.size() && kept[i] == '-';
    if (i < kept.size() && (kept[i] == '-' || kept[i] == '+')) ++i;
    constexpr unsigned long long kLimit = 1ull << 31;
    unsigned long long magnitude = 0;
    std::string significant;
    for (; i < kept.size() && Digit(kept[i]); ++i) {
        value.number = true;
        // Once the magnitude passes 2^31 it stops growing, so a long digit string cannot overflow
        // and still ends up illegal.
        if (magnitude <= kLimit) magnitude = magnitude * 10 + static_cast<unsigned>(kept[i] - '0');
        if (!significant.empty() || kept[i] != '0') significant += kept[i];
    }
    value.illegal = magnitude > kLimit || (!negative && magnitude == kLimit);
    const unsigned low = static_cast<unsigned>(magnitude & 0xFFFFu);
    // The driver keeps the low 16 bits, negatives in two's complement: "65537" gives 1, "-1" gives
    // 65535 and "-2147483648" gives 0, while "2147483648" is illegal and gets 2, which callers
    // read as kind 0.
    value.driverValue = value.illegal ? 2 : (negative ? (0x10000u - low) & 0xFFFFu : low);
    // Leading zeros never enter `significant`, so "000" and "+01" are plain, while "-1" is not.
    value.plain = value.number && (significant.empty() || (significant == "1" && !negative));
    return value;
}

std::string Quoted(const std::string& text, const Line& line) {
    // The raw line, dropped bytes included, is quoted so the user sees what the file holds; only
    // trailing CR, blanks and tabs are trimmed.
    std::string shown(text, line.begin, line.end - line.begin);
    while (!shown.empty() && (shown.back() == '\r' || shown.back() == ' ' || shown.back() == '\t')) shown.pop_back();
    return "'" + shown + "'";
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    const char last = directory.back();
    if (last == '/' || last == '\\') return directory + name;
#if defined(_WIN32)
    return directory + "\\" + name;
#else
    return directory + "/" + name;
#endif
}

std::string SystemReason(int error) {
    const char* text = std::strerror(error);
    return text != nullptr && *text != '\0' ? text : "error " + std::to_string(error);
}

enum class ReadResult { kRead, kMissing, kFailed, kTooLarge };

ReadResult ReadInitText(const std::string& path, std::string& text, std::string& reason) {
    text.clear();
    // errno is cleared so the value read after a failed fopen belongs to that call; only ENOENT
    // counts as missing, and any other failure is kFailed.
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        const int error = errno;
        if (error == ENOENT) return ReadResult::kMissing;
        reason = SystemReason(error);
        return ReadResult::kFailed;
    }
    char buffer[4096];
    std::size_t got = 0;
    // Reading stops once the text exceeds kMaxInitFile, at most one buffer past it, so a huge file
    // is never read whole yet is still reported as kTooLarge.
    while (text.size() <= kMaxInitFile && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        reason = SystemReason(error);
        return ReadResult::kFailed;
    }
    return text.size() > kMaxInitFile ? ReadResult::kTooLarge : ReadResult::kRead;
}

// Writes the whole text or says why not.
bool WriteInitText(const std::string& path, const std::string& text, std::string& reason) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        reason = SystemReason(errno);
        return false;
    }
    const bool complete = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int writeError = errno;
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (!complete || !closed) {
        reason = SystemReason(!complete ? writeError : errno);
        return false;
    }
    return true;
}

}  // namespace

std::string InitFileName(int station) {
    char name[32];
    // %.2d pads with zeros to at least two digits: 7 gives "vorEV07.int", 123 gives
    // "vorEV123.int".
    std::snprintf(name, sizeof name, "vorEV%.2d.int", station);
    return name;
}

std::string InitFileText(int translator, const std::string& lineEnd) {
    return "Plc Address = " + std::to_string(translator == 1 ? 1 : 0) + lineEnd;
}

const char* TranslatorName(int translator) { return translator == 1 ? "TRANSLATOR XL" : "YORK TALK comms TRANSLATOR"; }

int TranslatorOfText(const std::string& text, const std::string& fileName, std::vector<std::string>& warnings) {
    int translator = 0;
    std::size_t number = 0;
    for (const Line& line : SplitLines(text)) {
        ++number;
        const std::string kept = KeptText(text, line);
        // A last line with no line feed and nothing kept, such as trailing blanks, is not counted.
        if (!line.ended && kept.empty()) break;
        const std::size_t equals = kept.find('=');
        // Any line with "=" is a Plc Address line whatever precedes it, and only its first "="
        // counts.
        if (equals == std::string::npos) continue;
        const PlcValue value = ValueAfter(kept, equals + 1);
        // One line reading 1 is enough; a later line reading 0 does not turn it back.
        if (value.driverValue == 1) translator = 1;
        if (value.plain) continue;
        const int taken = value.driverValue == 1 ? 1 : 0;
        warnings.push_back(fileName + " line " + std::to_string(number) + " " + Quoted(text, line) + ": " +
                           (value.number ? "the Plc Address must be 0 or 1" : "no number after '='") +
                           "; the driver reads this line as " + std::to_string(taken) + " (" + TranslatorName(taken) +
                           ")");
    }
    return translator;
}

std::string WithPlcAddress(const std::string& text, int translator, const std::string& newLineEnd) {
    const std::string digit = translator == 1 ? "1" : "0";
    // The line end for added text is copied from the first line: CR LF if a CR stands before its
    // LF, else LF; text without any LF uses newLineEnd.
    const std::size_t firstFeed = text.find('\n');
    const std::string lineEnd =
        firstFeed == std::string::npos ? newLineEnd : (firstFeed > 0 && text[firstFeed - 1] == '\r' ? "\r\n" : "\n");
    std::string result;
    bool hasPlcLine = false;
    for (const Line& line : SplitLines(text)) {
        const std::size_t equals = text.find('=', line.begin);
        if (equals == std::string::npos || equals >= line.end) {
            result.append(text, line.begin, line.end - line.begin);
        } else {
            hasPlcLine = true;
            // The value: blanks, a sign and digits after the "="; blanks
            // after the last digit stay with what follows (a comment, a CR).
            std::size_t i = equals + 1;
            std::size_t valueEnd = i;
            bool signAllowed = true;
            // Stops at a CR so that it stays after the new value. Blanks are walked over, but only
            // a sign or digit moves valueEnd, so in "=  -12 ; note" the part "  -12" is replaced
            // and " ; note" kept.
            while (i < line.end && text[i] != '\r') {
                const char c = text[i];
                if (Digit(c) || (signAllowed && (c == '+' || c == '-'))) {
                    signAllowed = false;
                    valueEnd = i + 1;
                } else if (!Dropped(c)) {
                    break;
                }
                ++i;
            }
            // With no digits or sign, the blanks after "=" go too, so "Plc Address =  \r" becomes
            // "Plc Address = 1\r" without stray blanks.
            if (valueEnd == equals + 1) {
                while (valueEnd < line.end && Dropped(text[valueEnd]) && text[valueEnd] != '\r') ++valueEnd;
            }
            result.append(text, line.begin, equals + 1 - line.begin);
            result += " " + digit;
            result.append(text, valueEnd, line.end - valueEnd);
        }
        result += line.ended ? "\n" : lineEnd;
    }
    if (!hasPlcLine) result += InitFileText(translator, lineEnd);
    return result;
}

InitFile PrepareInitFile(const std::string& directory, int station, int translator) {
    InitFile file;
    const std::string name = InitFileName(station);
    file.path = JoinPath(directory, name);
    std::string text;
    std::string reason;
    const ReadResult read = ReadInitText(file.path, text, reason);
    file.existed = read != ReadResult::kMissing;
    if (read == ReadResult::kFailed) {
        // With no kind to set, an unreadable file is only a warning and the driver's fallback to
        // kind 0 is reported; with a kind to set, the file can be neither checked nor rewritten,
        // so it is an error.
        if (translator < 0) {
            file.warnings.push_back("cannot read " + file.path + ": " + reason +
                                    "; the driver will not read it either and takes the " + TranslatorName(0));
        } else {
            file.error = "cannot read " + file.path + " to set its Plc Address: " + reason;
        }
        return file;
    }
    if (read == ReadResult::kTooLarge) {
        file.error = file.path + " is larger than " + std::to_string(kMaxInitFile / 1024) +
                     " KiB: not a station init file; it is left as it is";
        return file;
    }
    std::vector<std::string> ignored;
    // The warnings of this check go to `ignored` so the pass below reports each one once; a file
    // that already selects the kind is left untouched.
    if (translator >= 0 && !(file.existed && TranslatorOfText(text, name, ignored) == translator)) {
        const std::string wanted =
            file.existed ? WithPlcAddress(text, translator, kInitFileLineEnd) : InitFileText(translator);
        if (!WriteInitText(file.path, wanted, reason)) {
            file.error = "cannot write " + file.path + ": " + reason;
            return file;
        }
        file.written = true;
        text = wanted;
    }
    if (file.existed || file.written) TranslatorOfText(text, name, file.warnings);
    return file;
}

}  // namespace lumhost
