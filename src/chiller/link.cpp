/*
 * Runs the station's session with the translator over its serial port: each step sends a fixed
 * text command and judges the answer by whether ReceiveStr got the reply length expected for it.
 * YorkInit logs on, with a single access command on YORK TALK or with logon and password on a
 * TRANSLATOR XL. OpenChiller and CloseChiller open and close the XL link, and LogOnAndOpenLink
 * chains these steps for reads and writes. The loggedOn and chillerOpen flags record what has
 * succeeded, so later requests skip those steps; ForgetLogon clears both flags to force the whole
 * sequence again.
 */
#include "chiller/link.h"

#include <cstring>

#include "base/log.h"
#include "base/text.h"
#include "serial/telegram.h"

namespace vorev {
namespace {

// The reply lengths in bytes that ReceiveStr waits for; a step that checks complete accepts its
// reply only when exactly this many bytes arrived.
constexpr std::int32_t kAccessReply = 20;
constexpr std::int32_t kLogonReply = 23;
constexpr std::int32_t kPasswordReply = 41;
constexpr std::int32_t kOpenLinkReply = 74;
constexpr std::int32_t kLinkPasswordReply = 40;
constexpr std::int32_t kCloseLinkReply = 59;
constexpr std::int32_t kLogoffReply = 11;
constexpr std::size_t kReplyBufferSize = 3000;
constexpr std::uint32_t kLinkPauseMs = 250;
constexpr std::uint32_t kCloseDownPauseMs = 3000;

constexpr char kPasswordPrompt[] = "PLEASE ENTER PASSWORD";
constexpr char kLogoff[] = "logoff\r";

// The reply buffer keeps a zero byte behind its last usable position, so it
// always reads as text in messages.
struct ReplyBuffer {
    char bytes[kReplyBufferSize + 1];
};

std::size_t Arrived(const Reception& reception) { return static_cast<std::size_t>(reception.arrived); }

void SetLoggedOn(StationContext& station, bool loggedOn) { station.loggedOn = loggedOn ? 1 : 0; }

void SetLinkOpen(StationContext& station, bool open) { station.chillerOpen = open ? 1 : 0; }

// Only the password reply decides success: a logon reply without the prompt is logged, but the
// password is still sent.
bool LogOnToXl(const StationContext& station, ReplyBuffer& reply) {
    SendText(station.port, "logon\r");
    const Reception logon = ReceiveStr(station.port, reply.bytes, kLogonReply);
    TraceReceivedText(reply.bytes, Arrived(logon));
    if (!TextContains(reply.bytes, kReplyBufferSize, kPasswordPrompt)) {
        LogLine(kLevelDetail, "VOREV: YorkInit() Invalid response received to Logon ('%s')", reply.bytes);
    }
    // The digit and a carriage return, zero-terminated for SendText.
    const char password[] = {kXlLogonPasswordDigit, '\r', '\0'};
    SendText(station.port, password);
    const Reception welcome = ReceiveStr(station.port, reply.bytes, kPasswordReply);
    TraceReceivedText(reply.bytes, Arrived(welcome));
    const bool ok = welcome.complete;
    if (ok) {
        LogLine(kLevelDetail, "VOREV: YorkInit() Logon and Password entered successfuly");
    } else {
        LogLine(kLevelDetail, "VOREV: YorkInit() Invalid response received to 'Send Password' ('%s')", reply.bytes);
    }
    return ok;
}

}  // namespace

bool YorkInit(StationContext& station) {
    ReplyBuffer reply;
    // Zeroing keeps the reply text terminated for the %s logging and for TextContains.
    std::memset(&reply, 0, sizeof reply);
    LogLine(kLevelDetail, "VOREV: YorkInit() Sending Logon and Password...");
    bool ok = false;
    // Any other translator kind leaves ok false, so logon fails and loggedOn keeps its value.
    if (station.translator == kYorkTalkTranslator) {
        SendText(station.port, "access\r");
        // The YORK TALK answer goes into station.rx, not into the local reply buffer.
        const Reception access = ReceiveStr(station.port, station.rx, kAccessReply);
        TraceReceivedText(station.rx, Arrived(access));
        ok = access.complete;
    } else if (station.translator == kTranslatorXl) {
        ok = LogOnToXl(station, reply);
    }
    if (ok) SetLoggedOn(station, true);
    return ok;
}

bool OpenChiller(StationContext& station) {
    ReplyBuffer reply;
    std::memset(&reply, 0, sizeof reply);
    LogLine(kLevelDetail, "LUMSO: Opening Chiller...");
    SendText(station.port, "open link 00,01\r");
    const Reception opened = ReceiveStr(station.port, reply.bytes, kOpenLinkReply);
    TraceReceivedText(reply.bytes, Arrived(opened));
    if (!opened.complete) {
        LogLine(kLevelDetail, "VOREV() OpenChiller() failed");
        return false;
    }
    // A 250 ms pause separates the open-link reply from the link password.
    PauseExchange(kLinkPauseMs);
    LogLine(kLevelDetail, "VOREV() OpenChiller() successful");
    LogLine(kLevelDetail, "VOREV() OpenChiller() Entering password...");
    SendText(station.port, "k4w\r");
    const Reception accepted = ReceiveStr(station.port, reply.bytes, kLinkPasswordReply);
    TraceReceivedText(reply.bytes, Arrived(accepted));
    if (!accepted.complete) {
        LogLine(kLevelDetail, "VOREV() OpenChiller() Entering password failed");
        return false;
    }
    LogLine(kLevelDetail, "VOREV() OpenChiller() Entering password succesful");
    SetLinkOpen(station, true);
    return true;
}

bool CloseChiller(StationContext& station) {
    SendText(station.port, "close link\r");
    const Reception answered = ReceiveStr(station.port, station.rx, kCloseLinkReply);
    TraceReceivedText(station.rx, Arrived(answered));
    // Waiting input is discarded even when the answer was short; only a complete answer earns the
    // pause and true.
    DiscardInput(station.port);
    if (!answered.complete) return false;
    PauseExchange(kLinkPauseMs);
    return true;
}

bool CloseChillerAfterWrite(StationContext& station) {
    if (!CloseChiller(station)) return false;
    SetLinkOpen(station, false);
    return true;
}

LinkFailure LogOnAndOpenLink(StationContext& station, OpenLink open) {
    // Logon is tried only while loggedOn is 0; YORK TALK has no link to open, so for it the work
    // ends after logon.
    if (station.loggedOn == 0 && !YorkInit(station)) return LinkFailure::kLogon;
    if (station.translator != kTranslatorXl) return LinkFailure::kNone;
    if (station.chillerOpen != 0) {
        // Block reads reuse an open link, while writes close it first. For example, chillerOpen 1
        // with kReopen sends close link, then open link. A failed close stops the sequence before
        // the reopen.
        if (open == OpenLink::kKeepOpen) return LinkFailure::kNone;
        if (!CloseChiller(station)) return LinkFailure::kCloseLink;
    }
    if (!OpenChiller(station)) return LinkFailure::kOpenLink;
    return LinkFailure::kNone;
}

void ForgetLogon(StationContext& station) {
    SetLoggedOn(station, false);
    SetLinkOpen(station, false);
}

void CloseDown(StationContext& station, const CloseDownSteps& steps) {
    const int level = steps.level;
    if (steps.discardInputFirst) DiscardInput(station.port);
    LogLine(level, "%s", steps.closingLine);
    // The close result is ignored: close-down always goes on to the 3 s pause and the logoff,
    // whose answer is not read, and loggedOn and chillerOpen stay as they were.
    CloseChiller(station);
    PauseExchange(kCloseDownPauseMs);
    LogLine(level, "%s", steps.loggingOffLine);
    SendText(station.port, kLogoff);
    if (steps.pauseAfterLogoff) PauseExchange(kCloseDownPauseMs);
}

void LogOffBeforeClosing(StationContext& station) {
    SendText(station.port, kLogoff);
    // The 11-byte answer lands in station.rx; DrainInput is then given the station's timeout.
    const Reception goodbye = ReceiveStr(station.port, station.rx, kLogoffReply);
    TraceReceivedText(station.rx, Arrived(goodbye));
    DrainInput(station.port, station.timeout);
}

}  // namespace vorev
