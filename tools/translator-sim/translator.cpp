#include "translator.h"

#include <cstdlib>

#include "replies.h"

namespace translator_sim {
namespace {

// Point numbers of the writes, by translator kind. A YORK TALK comms
// TRANSLATOR addresses the unit in the sNN field and numbers its contacts 0-8
// and its setpoints 9 and 10. A TRANSLATOR XL writes to the chiller its link
// leads to; sNN selects the section: s01 contacts (p00-p08), s02 setpoints
// (p01, p02).
constexpr int yorkTalkFirstSetpoint = 9;
constexpr int xlSwitchSection = 1;
constexpr int xlSetpointSection = 2;

bool NeedsLink(const Translator& t) { return t.config.kind == TranslatorKind::xl && !t.linkOpen; }

// The unit a write goes to: the sNN field on a YORK TALK comms TRANSLATOR,
// the linked chiller on a TRANSLATOR XL.
int WriteUnit(const Translator& t, const Telegram& telegram) {
    return t.config.kind == TranslatorKind::xl ? t.linkChiller : telegram.unit;
}

// Index of the contact a switch write names, or -1.
int ContactIndex(const Translator& t, const Telegram& telegram) {
    if (t.config.kind == TranslatorKind::xl && telegram.unit != xlSwitchSection) return -1;
    return telegram.point < contactCount ? telegram.point : -1;
}

// Index of the setpoint a setpoint write names, or -1.
int SetpointIndex(const Translator& t, const Telegram& telegram) {
    if (t.config.kind == TranslatorKind::xl) {
        if (telegram.unit != xlSetpointSection) return -1;
        return (telegram.point == 1 || telegram.point == 2) ? telegram.point - 1 : -1;
    }
    const int index = telegram.point - yorkTalkFirstSetpoint;
    return (index == 0 || index == 1) ? index : -1;
}

// The five value characters must be one whole decimal number, as the driver
// writes it ("45.50", "7.000", "-5.50", "12345").
bool ParseSetpointValue(const std::string& text, double& value) {
    if (text.empty() || !(text[0] == '-' || text[0] == '.' || (text[0] >= '0' && text[0] <= '9'))) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

std::string AnswerPassword(Translator& t, std::string_view bytes) {
    t.awaitingPassword = false;
    const bool oneDigit = bytes.size() == 2 && bytes[0] >= '0' && bytes[0] <= '9';
    if (oneDigit && (t.config.anyPasswordDigit || bytes[0] == t.config.passwordDigit)) {
        t.loggedOn = true;
        return std::string(passwordAccepted);
    }
    // A wrong password answers with the same length as a right one; only the
    // text tells them apart, and the translator stays logged off.
    t.loggedOn = false;
    return std::string(passwordRefused);
}

std::string AnswerLinkPassword(Translator& t, std::string_view bytes) {
    t.awaitingLinkPassword = false;
    if (bytes == t.config.linkPassword + "\r") {
        t.linkOpen = true;
        return std::string(linkPasswordAccepted);
    }
    t.linkOpen = false;
    return std::string(linkPasswordRefused);
}

std::string AnswerOpenLink(Translator& t, const Telegram& telegram) {
    if (t.config.kind != TranslatorKind::xl) return std::string(notRecognised);
    if (!t.loggedOn) return std::string(pleaseLogOn);
    t.linkOpen = false;
    if (FindUnit(t.units, telegram.linkChiller) == nullptr) {
        return ChillerNotAnswering(telegram.linkBus, telegram.linkChiller);
    }
    t.linkBus = telegram.linkBus;
    t.linkChiller = telegram.linkChiller;
    t.awaitingLinkPassword = true;
    return OpenLinkReply(telegram.linkBus, telegram.linkChiller);
}

std::string AnswerCloseLink(Translator& t) {
    if (!t.loggedOn) return std::string(pleaseLogOn);
    // Closing is answered alike whether a link was open or not, so that a
    // second close is harmless.
    if (!t.linkOpen) return std::string(noLinkToClose);
    t.linkOpen = false;
    return CloseLinkReply(t.linkBus, t.linkChiller);
}

std::string AnswerList(Translator& t, const Telegram& telegram, const TimeOfDay& time) {
    if (!t.loggedOn) return std::string(pleaseLogOn);
    if (NeedsLink(t)) return std::string(noLinkOpen);
    const UnitState* unit = FindUnit(t.units, telegram.unit);
    if (unit == nullptr) return UnitNotResponding(telegram.unit);
    std::vector<MonitorPoint> points = MonitorPoints(*unit);
    ApplyPointSources(t.pointSources, unit->number, t.elapsedSeconds, points);
    std::vector<std::string> screens =
        MonitorScreens(unit->number, points, time, t.config.varyPages ? ++t.listReplies : 0);
    std::string first = std::move(screens.front());
    t.pendingPages.assign(screens.begin() + 1, screens.end());
    t.nextPage = 0;
    return first;
}

std::string AnswerPage(Translator& t) {
    if (t.nextPage >= t.pendingPages.size()) return std::string(emptyLinePrompt);
    std::string page = t.pendingPages[t.nextPage++];
    if (t.nextPage >= t.pendingPages.size()) t.pendingPages.clear();
    return page;
}

std::string AnswerSwitch(Translator& t, const Telegram& telegram) {
    if (!t.loggedOn) return std::string(pleaseLogOn);
    if (NeedsLink(t)) return std::string(noLinkOpen);
    UnitState* unit = FindUnit(t.units, WriteUnit(t, telegram));
    if (unit == nullptr) return UnitNotResponding(WriteUnit(t, telegram));
    const int contact = ContactIndex(t, telegram);
    if (contact < 0) return std::string(noSuchPoint);
    if (telegram.state != '0' && telegram.state != '1') return std::string(notRecognised);
    const bool energized = telegram.state == '1';
    unit->contacts[static_cast<std::size_t>(contact)] = energized;
    return SwitchReply(telegram.point, energized);
}

std::string AnswerSetpoint(Translator& t, const Telegram& telegram) {
    if (!t.loggedOn) return std::string(pleaseLogOn);
    if (NeedsLink(t)) return std::string(noLinkOpen);
    UnitState* unit = FindUnit(t.units, WriteUnit(t, telegram));
    if (unit == nullptr) return UnitNotResponding(WriteUnit(t, telegram));
    const int index = SetpointIndex(t, telegram);
    if (index < 0) return std::string(noSuchPoint);
    double value = 0.0;
    if (!ParseSetpointValue(telegram.valueText, value)) return std::string(notRecognised);
    if (value < lowestSetpoint || value > highestSetpoint) return std::string(valueOutOfRange);
    unit->setpoints[static_cast<std::size_t>(index)] = value;
    return SetpointReply(telegram.point, value);
}

}  // namespace

const char* TranslatorKindName(TranslatorKind kind) {
    return kind == TranslatorKind::xl ? "TRANSLATOR XL" : "YORK TALK comms TRANSLATOR";
}

Translator MakeTranslator(const TranslatorConfig& config) {
    Translator translator;
    translator.config = config;
    translator.units = InitialUnits(config.unitCount);
    return translator;
}

void DropSession(Translator& t) {
    t.loggedOn = false;
    t.awaitingPassword = false;
    t.awaitingLinkPassword = false;
    t.linkOpen = false;
    t.pendingPages.clear();
    t.nextPage = 0;
}

Answer AnswerTelegram(Translator& t, std::string_view bytes, const TimeOfDay& time) {
    Answer answer;
    // Whatever follows a password prompt is the password, whatever it says.
    if (t.awaitingPassword) {
        answer.kind = TelegramKind::password;
        answer.reply = AnswerPassword(t, bytes);
        return answer;
    }
    if (t.awaitingLinkPassword) {
        answer.kind = TelegramKind::linkPassword;
        answer.reply = AnswerLinkPassword(t, bytes);
        return answer;
    }

    const Telegram telegram = RecognizeTelegram(bytes);
    answer.kind = telegram.kind;
    // Any telegram but a page request ends the pages of an earlier list.
    if (telegram.kind != TelegramKind::page) t.pendingPages.clear();

    const bool xl = t.config.kind == TranslatorKind::xl;
    switch (telegram.kind) {
        case TelegramKind::access:
            if (xl) {
                answer.reply = notRecognised;
            } else {
                t.loggedOn = true;
                answer.reply = accessAccepted;
            }
            break;
        case TelegramKind::logon:
            if (!xl) {
                answer.reply = notRecognised;
            } else {
                t.awaitingPassword = true;
                answer.reply = passwordPrompt;
            }
            break;
        case TelegramKind::openLink: answer.reply = AnswerOpenLink(t, telegram); break;
        case TelegramKind::closeLink: answer.reply = AnswerCloseLink(t); break;
        case TelegramKind::logoff:
            DropSession(t);
            answer.reply = loggedOff;
            break;
        case TelegramKind::list: answer.reply = AnswerList(t, telegram, time); break;
        case TelegramKind::page: answer.reply = AnswerPage(t); break;
        case TelegramKind::switchWrite: answer.reply = AnswerSwitch(t, telegram); break;
        case TelegramKind::setpointWrite: answer.reply = AnswerSetpoint(t, telegram); break;
        case TelegramKind::password:
        case TelegramKind::linkPassword:
        case TelegramKind::unknown: answer.reply = notRecognised; break;
    }
    return answer;
}

}  // namespace translator_sim
