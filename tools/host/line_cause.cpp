/*
 * Finds the exchange that explains a line failure, in the trace of telegrams sent to the
 * translator and the replies read back, and words it for the user. FindLineCause first labels
 * every telegram with StepOfTelegram, feeding each label into the next, because password telegrams
 * are known only by what preceded them. It then takes the first traced reply that ReplyFailed
 * rejects, or else the last exchange. CauseAt fills a LineCause with the reply read through
 * ReadAnswer, and LineCauseText or WriteFailureText turn it into a message with a hint chosen by
 * step and answer kind.
 */
#include "line_cause.h"

#include <algorithm>

namespace lumhost {
namespace {

constexpr std::size_t kShownLines = 3;
constexpr std::size_t kShownCharacters = 120;
// Words of a translator that refuses. A reply of the length the driver waits
// for passes with it whatever it says ("INVALID PASSWORD" has the length of
// the welcome, a cut "COMMAND NOT RECOGNISED" that of "ACCESS ACCEPTED"), so
// these words make the step the cause, not a later one that failed for it.
constexpr const char* kRefusalWords[] = {"INVALID",      "NOT RECOGN", "NOT RESPOND", "REFUSED",
                                         "LOG ON FIRST", "NOT ANSWER", "OUT OF RANGE"};

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The reply length the driver waits for; 0 where it reads to an end mark
// (pages) or reads no traced reply (writes).
std::size_t ExpectedLength(ExchangeStep step) {
    switch (step) {
        case ExchangeStep::kAccess: return 20;
        case ExchangeStep::kLogon: return 23;
        case ExchangeStep::kPassword: return 41;
        case ExchangeStep::kOpenLink: return 74;
        case ExchangeStep::kLinkPassword: return 40;
        case ExchangeStep::kCloseLink: return 59;
        case ExchangeStep::kList: return 430;
        case ExchangeStep::kLogoff: return 11;
        case ExchangeStep::kPage:
        case ExchangeStep::kWrite:
        case ExchangeStep::kOther: return 0;
    }
    return 0;
}

AnswerKind ReadAnswerOnly(const std::string& reply) {
    std::string words;
    return ReadAnswer(reply, words);
}

bool ReplyFailed(ExchangeStep step, const std::string& reply) {
    const std::size_t expected = ExpectedLength(step);
    // Steps with a fixed length fail on any other length, empty replies included; for pages,
    // writes and other telegrams an empty reply passes, since ReadAnswer calls it kNone, not
    // kUnreadable.
    if (expected != 0 && reply.size() != expected) return true;
    // At another baud rate even the right number of bytes can arrive.
    if (ReadAnswerOnly(reply) == AnswerKind::kUnreadable) return true;
    for (const char* words : kRefusalWords) {
        if (Contains(reply, words)) return true;
    }
    // The logon and list replies must also hold these words, so a reply of the right length with
    // other text still fails.
    if (step == ExchangeStep::kLogon && !Contains(reply, "PLEASE ENTER PASSWORD")) return true;
    if (step == ExchangeStep::kList && !Contains(reply, "MONITOR UNIT")) return true;
    return false;
}

bool Printable(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }

// "access", "list f02,s05": the telegram without its carriage return.
std::string ShownTelegram(const std::string& sent) {
    std::string shown;
    for (char c : sent) {
        // The CR is dropped; other bytes outside printable ASCII become '?'.
        if (c == '\r') continue;
        shown += Printable(static_cast<unsigned char>(c)) ? c : '?';
    }
    return shown;
}

// The unit of "list f02,sNN", or -1.
int ListedUnit(const std::string& sent) {
    const std::size_t at = sent.find(",s");
    if (at == std::string::npos) return -1;
    // Exactly two digits must follow the first ",s": "list f02,s05\r" gives 5, "list f02,s5\r"
    // gives -1.
    const std::string digits = sent.substr(at + 2, 2);
    if (digits.size() != 2 || digits[0] < '0' || digits[0] > '9' || digits[1] < '0' || digits[1] > '9') return -1;
    return (digits[0] - '0') * 10 + (digits[1] - '0');
}

std::string WhatWasSent(const LineCause& cause) {
    const std::string quoted = " (\"" + ShownTelegram(cause.telegram) + "\")";
    switch (cause.step) {
        case ExchangeStep::kAccess:
        case ExchangeStep::kLogon: return "the logon" + quoted;
        // Password telegrams are named without their text, so the password never appears in a
        // message; the page request and logoff are not quoted either.
        case ExchangeStep::kPassword: return "the logon password";
        case ExchangeStep::kOpenLink: return "the opening of the chiller link" + quoted;
        case ExchangeStep::kLinkPassword: return "the chiller link's password";
        case ExchangeStep::kCloseLink: return "the closing of the chiller link" + quoted;
        case ExchangeStep::kList: {
            const int unit = ListedUnit(cause.telegram);
            return "the list telegram" + (unit >= 0 ? " for unit " + std::to_string(unit) : std::string()) + quoted;
        }
        case ExchangeStep::kPage: return "a monitor page request";
        case ExchangeStep::kWrite: return "the write telegram" + quoted;
        case ExchangeStep::kLogoff: return "the logoff";
        case ExchangeStep::kOther: return "the telegram" + quoted;
    }
    return "the telegram" + quoted;
}

// What to check when the translator answered, but not as it should.
std::string WrongAnswerHint(const LineCause& cause, const LineSettings& line) {
    std::string kind = "the translator kind (the station is set up for a " + line.translator + ": --translator 0|1)";
    switch (cause.step) {
        case ExchangeStep::kAccess: return kind;  // "access" takes no password
        case ExchangeStep::kLogon:
        case ExchangeStep::kPassword: return kind + " and the translator's logon password";
        case ExchangeStep::kOpenLink:
        case ExchangeStep::kLinkPassword:
        case ExchangeStep::kCloseLink: return kind + " and the translator's link to the chiller";
        case ExchangeStep::kList: return "the unit number and " + kind;
        case ExchangeStep::kWrite: return "the unit, the point, the value and " + kind;
        case ExchangeStep::kPage:
        case ExchangeStep::kLogoff:
        case ExchangeStep::kOther: return kind;
    }
    return kind;
}

LineCause CauseAt(const std::vector<TracedExchange>& exchanges, std::size_t index, ExchangeStep step,
                  const std::string& reply) {
    LineCause cause;
    cause.found = true;
    cause.step = step;
    cause.telegram = exchanges[index].sent;
    cause.reply = reply;
    cause.answer = ReadAnswer(reply, cause.words);
    // lineAnswered tells a line that never answered from one that went silent mid-session;
    // LineCauseText chooses its hint by it.
    for (std::size_t i = 0; i < index; ++i) {
        if (!exchanges[i].reply.empty()) cause.lineAnswered = true;
    }
    return cause;
}

}  // namespace

ExchangeStep StepOfTelegram(const std::string& sent, ExchangeStep previous) {
    // Exact matches include the trailing CR; "open link", "list " and "f01s" are matched as
    // prefixes.
    if (sent == "access\r") return ExchangeStep::kAccess;
    if (sent == "logon\r") return ExchangeStep::kLogon;
    if (sent == "logoff\r") return ExchangeStep::kLogoff;
    if (sent == "close link\r") return ExchangeStep::kCloseLink;
    if (sent == "\r") return ExchangeStep::kPage;
    if (StartsWith(sent, "open link")) return ExchangeStep::kOpenLink;
    if (StartsWith(sent, "list ")) return ExchangeStep::kList;
    if (StartsWith(sent, "f01s")) return ExchangeStep::kWrite;
    // A telegram matching none of these is the password of the step before it. Since `previous` is
    // the step given to the telegram before, a second unknown telegram after a password becomes
    // kOther.
    if (previous == ExchangeStep::kLogon) return ExchangeStep::kPassword;
    if (previous == ExchangeStep::kOpenLink) return ExchangeStep::kLinkPassword;
    return ExchangeStep::kOther;
}

AnswerKind ReadAnswer(const std::string& reply, std::string& words) {
    words.clear();
    if (reply.empty()) return AnswerKind::kNone;
    std::size_t unreadable = 0;
    for (char c : reply) {
        if (!Printable(static_cast<unsigned char>(c)) && c != '\r' && c != '\n') ++unreadable;
    }
    // More than a quarter of the bytes outside printable ASCII (CR and LF aside) makes the reply
    // unreadable: 3 such bytes in 10 give 12 > 10, while 2 give 8 and still count as words.
    if (unreadable * 4 > reply.size()) return AnswerKind::kUnreadable;
    std::vector<std::string> lines(1);
    for (char c : reply) {
        if (c == '\r' || c == '\n') {
            // A run of CR and LF makes one break, so "\r\nACCESS ACCEPTED\r\n*" splits into
            // "ACCESS ACCEPTED" and "*" and gives the words "ACCESS ACCEPTED".
            if (!lines.back().empty()) lines.emplace_back();
            continue;
        }
        lines.back() += Printable(static_cast<unsigned char>(c)) ? c : '?';
    }
    std::size_t shown = 0;
    for (std::string& text : lines) {
        const std::size_t first = text.find_first_not_of(' ');
        const std::size_t last = text.find_last_not_of(' ');
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        // The prompt ends the answer; in a reply buffer, older bytes follow it.
        if (!text.empty() && text[0] == '*') break;
        // At most three non-empty lines are joined with " / "; later ones are passed over until a
        // prompt line.
        if (text.empty() || shown == kShownLines) continue;
        words += (words.empty() ? "" : " / ") + text;
        ++shown;
    }
    // Only the prompt, or only blanks: show what came as it came.
    if (words.empty()) {
        // The fallback shows CR and LF as <Cr> and <Lf>.
        for (char c : reply)
            words += c == '\r' ? std::string("<Cr>") : c == '\n' ? std::string("<Lf>") : std::string(1, c);
    }
    if (words.size() > kShownCharacters) {
        // Words are at most 123 characters: 120 kept plus "...".
        words.resize(kShownCharacters);
        words += "...";
    }
    return AnswerKind::kWords;
}

LineCause FindLineCause(const std::vector<TracedExchange>& exchanges, const std::string& untracedReply) {
    ExchangeStep previous = ExchangeStep::kOther;
    std::vector<ExchangeStep> steps;
    for (const TracedExchange& exchange : exchanges) {
        previous = StepOfTelegram(exchange.sent, previous);
        steps.push_back(previous);
    }
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        // Only replies the trace holds are judged; an untraced one cannot make an earlier step the
        // cause.
        if (exchanges[i].replyTraced && ReplyFailed(steps[i], exchanges[i].reply)) {
            return CauseAt(exchanges, i, steps[i], exchanges[i].reply);
        }
    }
    if (exchanges.empty()) return LineCause{};
    const std::size_t last = exchanges.size() - 1;
    // When no traced reply failed, the last exchange is the cause, with untracedReply as its reply
    // if the trace did not hold one.
    return CauseAt(exchanges, last, steps[last], exchanges[last].replyTraced ? exchanges[last].reply : untracedReply);
}

std::string UntracedWriteReply(const std::string& before, const std::string& after,
                               const std::vector<TracedExchange>& exchanges) {
    // An unchanged reply buffer means the write got no reply of its own.
    if (after == before) return std::string();
    // A traced reply shorter than the buffer's text leaves older bytes behind it.
    for (const TracedExchange& exchange : exchanges) {
        const std::size_t common = std::min(after.size(), exchange.reply.size());
        // An empty traced reply gives common 0 and matches nothing; otherwise a match over the
        // shorter length, either way round, marks `after` as old text.
        if (common > 0 && after.compare(0, common, exchange.reply, 0, common) == 0) return std::string();
    }
    return after;
}

std::string LineCauseText(const LineCause& cause, const LineSettings& line) {
    const std::string baud = std::to_string(line.baud);
    switch (cause.answer) {
        case AnswerKind::kNone:
            // An earlier answer shows the cable and port work, so the hint turns to the translator
            // and the time-out instead of the cable and baud rate.
            if (cause.lineAnswered) {
                return "no answer to " + WhatWasSent(cause) +
                       ", after the translator had answered the telegrams before it: check " +
                       WrongAnswerHint(cause, line) + ", and the read time-out (--timeout-ms)";
            }
            return "no answer at all to " + WhatWasSent(cause) + ": check the cable to " + line.device +
                   ", that it is the translator's port, and the baud rate (" + baud + ")";
        case AnswerKind::kUnreadable:
            return "an unreadable answer to " + WhatWasSent(cause) + ": check the baud rate (" + baud +
                   "), the data bits, the parity and the stop bits against the translator's";
        case AnswerKind::kWords:
            return "the translator answered " + WhatWasSent(cause) + " with \"" + cause.words + "\": check " +
                   WrongAnswerHint(cause, line);
    }
    return std::string();
}

bool WriteRefused(const LineCause& cause) {
    return cause.found && cause.step == ExchangeStep::kWrite && cause.answer == AnswerKind::kWords &&
           cause.reply[0] != 'P';
}

std::string WriteFailureText(const LineCause& cause, const LineSettings& line, const std::string& value,
                             const std::string& address) {
    if (!cause.found) return "writing " + value + " to " + address + " failed";
    if (WriteRefused(cause)) {
        return "the translator refused " + value + " for " + address + ": it answered \"" + cause.words + "\"";
    }
    // Reached only by a write answer beginning with 'P', since the refused case has already
    // returned.
    if (cause.step == ExchangeStep::kWrite && cause.answer == AnswerKind::kWords) {
        return "the translator's answer to writing " + value + " to " + address + " came incomplete (\"" + cause.words +
               "\"): it may have taken the value; read the unit to see";
    }
    return "writing " + value + " to " + address + " failed: " + LineCauseText(cause, line);
}

}  // namespace lumhost
