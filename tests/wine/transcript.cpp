/*
 * Reads a serial transcript into entries, one per line. A DTE line holds bytes the driver sent, a
 * DCE line bytes the translator answered, and a "---" line a note. Quoted byte text is unescaped
 * and must have exactly the length its line states. ReadTranscript stops at the first line that
 * does not parse and reports it. SentTelegrams keeps the driver's bytes in order for the checks
 * that count telegrams.
 */
#include "transcript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wine_checks {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts \r, \n, \t, \0, \\, \" and \xHH. Any other escape, a trailing backslash, or a short or
// non-hex \x makes the whole text fail.
bool Unescape(const std::string& text, std::string& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (++i >= text.size()) return false;
        switch (text[i]) {
            case 'r': bytes += '\r'; break;
            case 'n': bytes += '\n'; break;
            case 't': bytes += '\t'; break;
            case '0': bytes += '\0'; break;
            case '\\': bytes += '\\'; break;
            case '"': bytes += '"'; break;
            case 'x': {
                // Needs two characters after the x: "\x0d" gives 0*16 + 13 = 13.
                if (i + 2 >= text.size()) return false;
                const int high = HexDigit(text[i + 1]);
                const int low = HexDigit(text[i + 2]);
                if (high < 0 || low < 0) return false;
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default: return false;
        }
    }
    return true;
}

// "<time> <DTE|DCE> <count> "<escaped>"", or a note "<time> --- <text>".
bool ParseLine(const std::string& line, std::vector<LineEntry>& entries) {
    if (line.empty() || line[0] == '#') return true;
    char direction[8] = {};
    double time = 0.0;
    unsigned long count = 0;
    // Only two fields are required because a note has no count; a DTE or DCE line without a count
    // keeps 0.
    if (std::sscanf(line.c_str(), "%lf %7s %lu", &time, direction, &count) < 2) return false;
    if (std::strcmp(direction, "---") == 0) {
        const std::size_t text = line.find("---") + 3;
        entries.push_back({Source::note, line.substr(line.find_first_not_of(' ', text))});
        return true;
    }
    const bool fromDriver = std::strcmp(direction, "DTE") == 0;
    if (!fromDriver && std::strcmp(direction, "DCE") != 0) return false;
    const std::size_t open = line.find('"');
    // The last quote closes the text, so escaped quotes inside it do not end it early.
    const std::size_t close = line.rfind('"');
    if (open == std::string::npos || close <= open) return false;
    LineEntry entry{fromDriver ? Source::driver : Source::translator, std::string()};
    if (!Unescape(line.substr(open + 1, close - open - 1), entry.bytes)) return false;
    // The count is of unescaped bytes: the text \r is two characters but one byte, so its line
    // must say 1.
    if (entry.bytes.size() != count) return false;
    entries.push_back(entry);
    return true;
}

}  // namespace

bool ReadTranscript(const std::string& path, std::vector<LineEntry>& entries, std::string& error) {
    entries.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open the transcript " + path;
        return false;
    }
    std::string line;
    bool ok = true;
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (!ParseLine(line, entries)) {
            error = "transcript line does not parse: " + line;
            ok = false;
            break;
        }
        line.clear();
    }
    std::fclose(file);
    return ok;
}

std::vector<std::string> SentTelegrams(const std::vector<LineEntry>& entries) {
    std::vector<std::string> sent;
    for (const LineEntry& entry : entries) {
        if (entry.source == Source::driver) sent.push_back(entry.bytes);
    }
    return sent;
}

}  // namespace wine_checks
