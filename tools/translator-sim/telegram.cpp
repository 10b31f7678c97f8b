/*
 * Classifies one line from the driver by its exact bytes, and maps kinds to and from the names
 * used in fault rules. RecognizeTelegram requires the closing carriage return, matches the fixed
 * keywords, then tries the list, open-link and write forms in that order. When none fits, the kind
 * stays unknown. kindNames serves both name lookups.
 */
#include "telegram.h"

#include <algorithm>

namespace translator_sim {
namespace {

struct KindName {
    TelegramKind kind;
    const char* name;
};

// password and linkPassword are listed for the name lookups only; RecognizeTelegram itself never
// yields them.
constexpr KindName kindNames[] = {
    {TelegramKind::access, "access"},
    {TelegramKind::logon, "logon"},
    {TelegramKind::password, "password"},
    {TelegramKind::openLink, "open"},
    {TelegramKind::linkPassword, "linkpass"},
    {TelegramKind::closeLink, "close"},
    {TelegramKind::logoff, "logoff"},
    {TelegramKind::list, "list"},
    {TelegramKind::page, "page"},
    {TelegramKind::switchWrite, "switch"},
    {TelegramKind::setpointWrite, "setpoint"},
    {TelegramKind::unknown, "unknown"},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Two decimal digits at position at; -1 when they are not both digits.
int TwoDigitsAt(std::string_view text, std::size_t at) {
    // The size test also guards the index reads: for "list f02,s7" at 10 the size is 11, 12
    // exceeds it, and the result is -1.
    if (at + 2 > text.size() || !IsDigit(text[at]) || !IsDigit(text[at + 1])) return -1;
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "list f02,sNN" with an optional " c" (the form of the YORK TALK comms
// TRANSLATOR); both forms are answered alike by either kind.
bool RecognizeList(std::string_view line, Telegram& telegram) {
    constexpr std::string_view head = "list f02,s";
    if (!StartsWith(line, head)) return false;
    const int unit = TwoDigitsAt(line, head.size());
    // std::min keeps substr from throwing when the line ends before the two digits.
    const std::string_view rest = line.substr(std::min(line.size(), head.size() + 2));
    if (unit < 0 || !(rest.empty() || rest == " c")) return false;
    telegram.kind = TelegramKind::list;
    telegram.unit = unit;
    return true;
}

bool RecognizeOpenLink(std::string_view line, Telegram& telegram) {
    constexpr std::string_view head = "open link ";
    // The fixed length pins the form to two digits, a comma and two digits: "open link 03,12"
    // gives bus 3 and chiller 12.
    if (!StartsWith(line, head) || line.size() != head.size() + 5 || line[head.size() + 2] != ',') return false;
    const int bus = TwoDigitsAt(line, head.size());
    const int chiller = TwoDigitsAt(line, head.size() + 3);
    if (bus < 0 || chiller < 0) return false;
    telegram.kind = TelegramKind::openLink;
    telegram.linkBus = bus;
    telegram.linkChiller = chiller;
    return true;
}

// "f01sNNpNNe" + one state character or five value characters + "e".
bool RecognizeWrite(std::string_view line, Telegram& telegram) {
    // A length of at least 12 makes positions 6 and 9 exist and leaves at least one data
    // character. For example, "f01s01p02e1e" has 12 characters, and its data is "1".
    if (!StartsWith(line, "f01s") || line.size() < 12 || line[6] != 'p' || line[9] != 'e' || line.back() != 'e') {
        return false;
    }
    const int unit = TwoDigitsAt(line, 4);
    const int point = TwoDigitsAt(line, 7);
    if (unit < 0 || point < 0) return false;
    const std::string_view data = line.substr(10, line.size() - 11);
    if (data.size() == 1) {
        telegram.kind = TelegramKind::switchWrite;
        telegram.state = data[0];
    } else if (data.size() == 5) {
        telegram.kind = TelegramKind::setpointWrite;
        telegram.valueText = std::string(data);
    } else {
        return false;
    }
    telegram.unit = unit;
    telegram.point = point;
    return true;
}

}  // namespace

const char* TelegramKindName(TelegramKind kind) {
    for (const KindName& entry : kindNames) {
        if (entry.kind == kind) return entry.name;
    }
    return "unknown";
}

bool TelegramKindFromName(std::string_view name, TelegramKind& kind) {
    for (const KindName& entry : kindNames) {
        if (name == entry.name) {
            kind = entry.kind;
            return true;
        }
    }
    return false;
}

Telegram RecognizeTelegram(std::string_view bytes) {
    Telegram telegram;
    // A line without a trailing "\r" stays unknown. The "\r" is stripped before matching, so a
    // lone "\r" becomes a page.
    if (bytes.empty() || bytes.back() != '\r') return telegram;
    const std::string_view line = bytes.substr(0, bytes.size() - 1);
    if (line.empty()) {
        telegram.kind = TelegramKind::page;
    } else if (line == "access") {
        telegram.kind = TelegramKind::access;
    } else if (line == "logon") {
        telegram.kind = TelegramKind::logon;
    } else if (line == "close link") {
        telegram.kind = TelegramKind::closeLink;
    } else if (line == "logoff") {
        telegram.kind = TelegramKind::logoff;
    } else if (!RecognizeList(line, telegram) && !RecognizeOpenLink(line, telegram)) {
        // The result can be ignored: each recogniser sets fields only on success, so on a mismatch
        // the telegram is still unknown.
        RecognizeWrite(line, telegram);
    }
    return telegram;
}

}  // namespace translator_sim
