// Recognising the telegrams a driver sends, by their form alone. Whether a
// telegram is answered, and how, depends on the translator's state
// (translator.h); a password is recognised there, not here.
#pragma once

#include <string>
#include <string_view>

namespace translator_sim {

enum class TelegramKind {
    access,         // "access\r"
    logon,          // "logon\r"
    password,       // whatever follows the logon prompt
    openLink,       // "open link AA,BB\r"
    linkPassword,   // whatever follows the link password prompt
    closeLink,      // "close link\r"
    logoff,         // "logoff\r"
    list,           // "list f02,sNN\r" or "list f02,sNN c\r"
    page,           // a lone "\r"
    switchWrite,    // "f01sNNpNNeXe\r"
    setpointWrite,  // "f01sNNpNNeXXXXXe\r"
    unknown,
};

// The name used for the kind in fault rules and the transcript.
const char* TelegramKindName(TelegramKind kind);
// The kind for a name; false when there is none ("any" is handled by the fault rules).
bool TelegramKindFromName(std::string_view name, TelegramKind& kind);

struct Telegram {
    TelegramKind kind = TelegramKind::unknown;
    int unit = -1;          // list: the unit; writes: the sNN field
    int point = -1;         // writes: the pNN field
    int linkBus = -1;       // open link: AA
    int linkChiller = -1;   // open link: BB
    char state = 0;         // switch write: the state character as sent
    std::string valueText;  // setpoint write: the five characters of the value
};

// Classifies one telegram, given with its closing carriage return. Keywords
// are taken exactly as the driver sends them (lower case).
Telegram RecognizeTelegram(std::string_view bytes);

}  // namespace translator_sim
