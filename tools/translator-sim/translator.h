// The translator's side of the dialogue: logon, chiller link, monitor pages
// and point writes, with the state they need between telegrams.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "generators.h"
#include "monitor.h"
#include "telegram.h"
#include "units.h"

namespace translator_sim {

enum class TranslatorKind {
    yorkTalk = 0,  // YORK TALK comms TRANSLATOR: "access", no link
    xl = 1,        // TRANSLATOR XL: "logon" + password digit, then a link to a chiller
};

const char* TranslatorKindName(TranslatorKind kind);

struct TranslatorConfig {
    TranslatorKind kind = TranslatorKind::yorkTalk;
    char passwordDigit = '7';       // TRANSLATOR XL logon password
    bool anyPasswordDigit = false;  // accept any single digit as the password
    std::string linkPassword = "k4w";
    int unitCount = 4;
    bool varyPages = false;  // pages change length from list to list (monitor.h)
};

struct Translator {
    TranslatorConfig config;
    std::vector<UnitState> units;
    bool loggedOn = false;
    bool awaitingPassword = false;      // the logon prompt was sent
    bool awaitingLinkPassword = false;  // the link password prompt was sent
    bool linkOpen = false;
    int linkBus = 0;
    int linkChiller = 0;                    // the chiller (unit) the XL link leads to
    std::vector<std::string> pendingPages;  // pages still to come after a list reply
    std::size_t nextPage = 0;
    std::vector<PointSource> pointSources;  // points that follow a scenario's generators
    double elapsedSeconds = 0.0;            // the run's time, for the generators
    unsigned listReplies = 0;               // monitor lists answered, the variant of varying pages
};

Translator MakeTranslator(const TranslatorConfig& config);

struct Answer {
    TelegramKind kind = TelegramKind::unknown;  // how the telegram was taken
    std::string reply;                          // the bytes to send back
};

// Takes one telegram (with its closing carriage return) and answers it.
// time is shown on the first monitor screen.
Answer AnswerTelegram(Translator& translator, std::string_view bytes, const TimeOfDay& time);

// The translator drops its logon and link, as after a hang-up of the line.
void DropSession(Translator& translator);

}  // namespace translator_sim
