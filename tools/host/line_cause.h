// Why a driver call that reached the translator failed, found in the
// telegrams of the call: the first exchange whose reply was not what the
// driver waits for, the translator's own words in that reply, and what the
// user should check for it. The driver judges replies by their length; a
// wrong password is answered with the length of a right one, so its words
// count too.
#pragma once

#include <string>
#include <vector>

#include "telegram_trace.h"

namespace lumhost {

enum class ExchangeStep {
    kAccess,        // "access": the YORK TALK comms TRANSLATOR's logon
    kLogon,         // "logon": the TRANSLATOR XL's logon
    kPassword,      // the digit after "logon"
    kOpenLink,      // "open link 00,01"
    kLinkPassword,  // the password after "open link"
    kCloseLink,     // "close link"
    kList,          // "list f02,sNN": a unit's monitor text
    kPage,          // a carriage return: the next monitor page
    kWrite,         // "f01s...": a contact or setpoint write
    kLogoff,        // "logoff"
    kOther,
};

// What the telegram `sent` is; `previous` tells the password digits apart.
ExchangeStep StepOfTelegram(const std::string& sent, ExchangeStep previous);

enum class AnswerKind {
    kNone,        // nothing arrived
    kUnreadable,  // bytes that are no text: another baud rate or framing
    kWords,       // text
};

struct LineCause {
    bool found = false;
    ExchangeStep step = ExchangeStep::kOther;
    std::string telegram;  // the telegram sent, as bytes
    std::string reply;     // the bytes that came back
    AnswerKind answer = AnswerKind::kNone;
    std::string words;          // kWords: the reply's lines, " / " between them
    bool lineAnswered = false;  // the translator answered an earlier telegram of the call
};

// How a reply reads: nothing, bytes that are no text, or its lines up to
// the translator's "*" prompt.
AnswerKind ReadAnswer(const std::string& reply, std::string& words);

// The first traced exchange whose reply does not have the length the driver
// waits for, or says the translator refused (a wrong password); when there
// is none, the last exchange. `untracedReply` is the reply to the last
// telegram when the driver did not trace it (a write's, read from the
// station's reply buffer; empty when none arrived). Not found when the call
// sent nothing.
LineCause FindLineCause(const std::vector<TracedExchange>& exchanges, const std::string& untracedReply);

// A write's reply, which the driver reads into the station's reply buffer
// without tracing it: the buffer's text after the call, unless it is what
// the buffer held before the call or begins with what a traced reply of the
// call put there; then no reply to the write arrived, and the result is empty.
std::string UntracedWriteReply(const std::string& before, const std::string& after,
                               const std::vector<TracedExchange>& exchanges);

// The line's settings, for the words of a cause.
struct LineSettings {
    std::string device;
    int baud = 0;
    std::string translator;  // the kind the station is set up for
};

// "the translator answered the list telegram for unit 5 with "UNIT 05 NOT
// RESPONDING": check ...", or "no answer to ...: check the cable ...".
std::string LineCauseText(const LineCause& cause, const LineSettings& line);

// The translator refused a write: it answered, and not with the "P" that
// begins an accepted write's reply.
bool WriteRefused(const LineCause& cause);

// Why writing `value` to `address` failed: the translator's own refusal as
// such, an accepted write's reply cut short, or the cause on the line.
std::string WriteFailureText(const LineCause& cause, const LineSettings& line, const std::string& value,
                             const std::string& address);

}  // namespace lumhost
