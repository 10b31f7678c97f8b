#include "chiller/link.h"

#include <cstring>

#include "base/log.h"
#include "base/text.h"
#include "serial/telegram.h"

namespace vorev {
namespace {

constexpr std::int32_t kAccessReply = 20;
constexpr std::int32_t kLogonReply = 23;
constexpr std::int32_t kPasswordReply = 41;
constexpr std::int32_t kOpenLinkReply = 74;
constexpr std::int32_t kLinkPasswordReply = 40;
constexpr std::int32_t kCloseLinkReply = 59;
constexpr std::size_t kReplyBufferSize = 3000;
constexpr std::uint32_t kLinkPauseMs = 250;

constexpr char kPasswordPrompt[] = "PLEASE ENTER PASSWORD";

// The reply buffer keeps a zero byte behind its last usable position, so it
// always reads as text in messages.
struct ReplyBuffer {
    char bytes[kReplyBufferSize + 1];
};

bool LogOnToXl(const StationContext& station, ReplyBuffer& reply) {
    SendText(station.port, "logon\r");
    ReceiveStr(station.port, reply.bytes, kLogonReply);
    TraceReceivedText(reply.bytes, kReplyBufferSize);
    if (!TextContains(reply.bytes, kReplyBufferSize, kPasswordPrompt)) {
        LogLine(kLevelDetail, "VOREV: YorkInit() Invalid response received to Logon ('%s')", reply.bytes);
    }
    const char password[] = {kXlLogonPasswordDigit, '\r', '\0'};
    SendText(station.port, password);
    const bool ok = ReceiveStr(station.port, reply.bytes, kPasswordReply);
    TraceReceivedText(reply.bytes, kReplyBufferSize);
    if (ok) {
        LogLine(kLevelDetail, "VOREV: YorkInit() Logon and Password entered successfuly");
    } else {
        LogLine(kLevelDetail, "VOREV: YorkInit() Invalid response received to 'Send Password' ('%s')",
                reply.bytes);
    }
    return ok;
}

}  // namespace

bool YorkInit(StationContext& station) {
    ReplyBuffer reply;
    std::memset(&reply, 0, sizeof reply);
    LogLine(kLevelDetail, "VOREV: YorkInit() Sending Logon and Password...");
    bool ok = false;
    if (station.translator == kYorkTalkTranslator) {
        SendText(station.port, "access\r");
        ok = ReceiveStr(station.port, station.rx, kAccessReply);
        TraceReceivedText(station.rx, sizeof station.rx);
    } else if (station.translator == kTranslatorXl) {
        ok = LogOnToXl(station, reply);
    }
    if (ok) station.loggedOn = 1;
    return ok;
}

bool OpenChiller(const StationContext& station) {
    ReplyBuffer reply;
    std::memset(&reply, 0, sizeof reply);
    LogLine(kLevelDetail, "LUMSO: Opening Chiller...");
    SendText(station.port, "open link 00,01\r");
    const bool opened = ReceiveStr(station.port, reply.bytes, kOpenLinkReply);
    TraceReceivedText(reply.bytes, kReplyBufferSize);
    if (!opened) {
        LogLine(kLevelDetail, "VOREV() OpenChiller() failed");
        return true;
    }
    PauseExchange(kLinkPauseMs);
    LogLine(kLevelDetail, "VOREV() OpenChiller() successful");
    LogLine(kLevelDetail, "VOREV() OpenChiller() Entering password...");
    SendText(station.port, "k4w\r");
    const bool accepted = ReceiveStr(station.port, reply.bytes, kLinkPasswordReply);
    TraceReceivedText(reply.bytes, kReplyBufferSize);
    if (!accepted) {
        LogLine(kLevelDetail, "VOREV() OpenChiller() Entering password failed");
        return true;
    }
    LogLine(kLevelDetail, "VOREV() OpenChiller() Entering password succesful");
    return false;
}

bool CloseChiller(StationContext& station) {
    SendText(station.port, "close link\r");
    const bool answered = ReceiveStr(station.port, station.rx, kCloseLinkReply);
    TraceReceivedText(station.rx, sizeof station.rx);
    DiscardInput(station.port);
    if (!answered) return true;
    PauseExchange(kLinkPauseMs);
    return false;
}

}  // namespace vorev
