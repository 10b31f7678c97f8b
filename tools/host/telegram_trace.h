// The telegrams of one driver call and the replies the driver traced for
// them, read back from its log: "VOREV: SendStr() sending..." and the
// "DTE: " lines that follow are a telegram, "VOREV: Received..." and the
// "DCE: " lines a reply.
#pragma once

#include <string>
#include <vector>

namespace lumhost {

// The driver's own trace texts, as its log shows them.
constexpr char kSendNotice[] = "VOREV: SendStr() sending...";
constexpr char kReceiveNotice[] = "VOREV: Received...";
constexpr char kSentPrefix[] = "DTE: ";
constexpr char kReceivedPrefix[] = "DCE: ";

bool StartsWith(const std::string& text, const char* prefix);

struct TracedExchange {
    std::string sent;
    bool replyTraced = false;  // the driver traced a reply (write replies never are)
    std::string reply;         // the bytes that arrived, up to the first zero byte
};

struct TelegramTrace {
    std::vector<TracedExchange> exchanges;  // in order, at most kTracedExchanges
    bool inReply = false;                   // the trace lines that come belong to a reply
    bool full = false;                      // later exchanges are not kept
};

// Enough for the longest call: logon, link and three attempts of a list
// telegram and five pages.
constexpr std::size_t kTracedExchanges = 48;

// Takes one line of the driver's log; lines outside the trace are ignored.
void TakeTraceLine(TelegramTrace& trace, const std::string& line);

// The bytes one "DTE: " or "DCE: " line shows: "<Cr>", "<Lf>" and "<Nul>"
// stand for their bytes, and the space behind a last ordinary byte is the
// trace's own.
std::string TracedBytes(const std::string& line);

}  // namespace lumhost
