/*
 * Reads a recorded transcript into telegram/reply pairs and answers incoming telegrams from that
 * list in recorded order. ParseTranscript walks the text one line at a time. ParseLine picks out
 * DTE and DCE lines and unescapes their quoted bytes. Each DTE line that ends in a carriage return
 * opens a new exchange, and the DCE bytes after it are appended to that exchange's reply.
 * AnswerFromReplay then works through the list using the Replay's next index, and on a mismatch
 * builds a note and chooses its answer from the Replay's policy.
 */
#include "replay.h"

#include <cstdlib>

#include "toml_file.h"
#include "transcript.h"

namespace translator_sim {
namespace {

// Gives the value of one hex digit in either case, for example 'B' gives 11, or -1 so that the
// caller can refuse anything else.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits off the next word and leaves text starting at the space after it, so the next call skips
// that space. Only ' ' separates words. When nothing but spaces is left, text is emptied and the
// word is empty.
std::string_view NextWord(std::string_view& text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    return word;
}

// One "DTE"/"DCE" line: "   0.004512 DTE    7 "access\r"". Other lines
// (notes, the header) give direction "".
bool ParseLine(std::string_view line, std::string& direction, std::string& bytes, std::string& why) {
    // Cleared first so that every line that is skipped reports "", which ParseTranscript ignores.
    direction.clear();
    if (line.empty() || line[0] == '#') return true;
    std::string_view rest = line;
    NextWord(rest);  // the time
    const std::string_view kind = NextWord(rest);
    if (kind != "DTE" && kind != "DCE") return true;
    const std::string count(NextWord(rest));
    // The quoted bytes must run to the end of the line. A bare "" passes: for the rest ' ""' the
    // quote is at 1 and the size is 3, which leaves zero bytes between the quotes.
    const std::size_t quote = rest.find('"');
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos || quote == std::string::npos ||
        rest.size() < quote + 2 || rest.back() != '"') {
        why = "a " + std::string(kind) + " line is TIME " + std::string(kind) + " COUNT \"BYTES\"";
        return false;
    }
    // Quotes between the first and the last one must be escaped, because UnescapeBytes refuses a
    // bare '"'.
    if (!UnescapeBytes(rest.substr(quote + 1, rest.size() - quote - 2), bytes)) {
        why = "a broken escape in the bytes";
        return false;
    }
    // The count is compared as text, so a padded "07" fails. For example, "access\r" unescapes to
    // 7 bytes and matches the count "7".
    if (std::to_string(bytes.size()) != count) {
        why = "the count " + count + " is not the number of bytes (" + std::to_string(bytes.size()) + ")";
        return false;
    }
    direction = std::string(kind);
    return true;
}

// Used in mismatch notes: the first 40 bytes, escaped and in quotes, with "..." after the closing
// quote when the bytes run longer.
std::string Shorten(std::string_view bytes) {
    constexpr std::size_t shown = 40;
    std::string text = EscapeBytes(bytes.substr(0, shown));
    return "\"" + text + (bytes.size() > shown ? "\"..." : "\"");
}

}  // namespace

// On an unknown name, policy is left as it was and false is returned.
bool MismatchPolicyFromName(std::string_view name, MismatchPolicy& policy) {
    for (const MismatchPolicy candidate : {MismatchPolicy::silent, MismatchPolicy::next, MismatchPolicy::simulate}) {
        if (name == MismatchPolicyName(candidate)) {
            policy = candidate;
            return true;
        }
    }
    return false;
}

const char* MismatchPolicyName(MismatchPolicy policy) {
    switch (policy) {
        case MismatchPolicy::silent: return "silent";
        case MismatchPolicy::next: return "next";
        case MismatchPolicy::simulate: return "simulate";
    }
    return "silent";
}

// A backslash as the last character fails, as does any unknown escape. \x takes exactly two hex
// digits: "\x1b" gives byte 27, and i then skips past both digits.
bool UnescapeBytes(std::string_view text, std::string& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            if (text[i] == '"') return false;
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
                const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
                const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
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

bool ParseTranscript(std::string_view text, const std::string& path, std::vector<RecordedExchange>& exchanges,
                     std::string& error) {
    // On failure, exchanges may still hold the exchanges read before the bad line.
    exchanges.clear();
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Accepts lines that end in CRLF as well as LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string direction;
        std::string bytes;
        std::string why;
        if (!ParseLine(line, direction, bytes, why)) {
            error = path;
            error += ":" + std::to_string(lineNumber) + ": " + why;
            return false;
        }
        if (direction == "DTE") {
            // Input that never ended in a carriage return was no telegram.
            if (bytes.empty() || bytes.back() != '\r') continue;
            exchanges.push_back(RecordedExchange{bytes, std::string(), lineNumber});
        } else if (direction == "DCE" && !exchanges.empty()) {
            exchanges.back().reply += bytes;
        }
    }
    if (exchanges.empty()) {
        error = path + ": no telegram recorded (no DTE line ending in \\r)";
        return false;
    }
    return true;
}

bool LoadTranscript(const std::string& path, std::vector<RecordedExchange>& exchanges, std::string& error) {
    std::string text;
    return ReadSmallFile(path, text, error) && ParseTranscript(text, path, exchanges, error);
}

// A match needs the whole telegram to equal the expected one; on a match there is no note. Under
// silent and simulate, next does not move, so the same recorded telegram is still expected. Under
// next, the expected exchange is used up anyway: with [A, B], next at 0 and B received, the answer
// is A's reply and next becomes 1.
ReplayAnswer AnswerFromReplay(Replay& replay, std::string_view telegram) {
    ReplayAnswer answer;
    if (replay.next < replay.exchanges.size() && replay.exchanges[replay.next].telegram == telegram) {
        answer.outcome = ReplayOutcome::matched;
        answer.reply = replay.exchanges[replay.next++].reply;
        return answer;
    }
    // Checked first, because the "expected" part of the note reads exchanges[next], which exists
    // only while next is in range.
    const bool ended = replay.next >= replay.exchanges.size();
    answer.note = "replay: " + Shorten(telegram) + " does not match; " +
                  (ended ? std::string("the transcript has ended")
                         : "expected " + Shorten(replay.exchanges[replay.next].telegram) + " (line " +
                               std::to_string(replay.exchanges[replay.next].line) + ")");
    switch (replay.policy) {
        case MismatchPolicy::silent: answer.note += "; no answer"; break;
        case MismatchPolicy::next:
            if (ended) {
                answer.note += "; no answer";
                break;
            }
            answer.outcome = ReplayOutcome::recorded;
            answer.reply = replay.exchanges[replay.next++].reply;
            answer.note += "; answered with its reply";
            break;
        case MismatchPolicy::simulate:
            answer.outcome = ReplayOutcome::simulate;
            answer.note += "; answered by the simulator";
            break;
    }
    return answer;
}

}  // namespace translator_sim
