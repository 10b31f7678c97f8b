/*
 * Rebuilds the telegram and reply bytes of one driver call from its log lines, fed one at a time
 * in log order to TakeTraceLine. A send or receive notice opens an exchange or switches the
 * current one to its reply. The DTE or DCE lines that follow are decoded by TracedBytes and
 * appended to that exchange's sent or reply bytes. The TelegramTrace carries the state between
 * lines: inReply picks which kind of data line is kept, and full, once set, makes every later line
 * ignored.
 */
#include "telegram_trace.h"

namespace lumhost {
namespace {

constexpr std::size_t kPrefixLength = sizeof kSentPrefix - 1;  // as long as kReceivedPrefix
constexpr std::size_t kTracedBytesLimit = 4096;                // per telegram or reply; a list reply is 430

void Append(std::string& bytes, const std::string& more) {
    // Caps each side at kTracedBytesLimit, so a long trace is cut rather than grown: with 4090
    // bytes kept, a 10-byte piece adds only its first 6.
    if (bytes.size() < kTracedBytesLimit) bytes += more.substr(0, kTracedBytesLimit - bytes.size());
}

}  // namespace

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string TracedBytes(const std::string& line) {
    // Drops the five-character prefix; a line no longer than the prefix gives no bytes.
    std::string shown = line.size() > kPrefixLength ? line.substr(kPrefixLength) : std::string();
    if (!shown.empty() && shown.back() == ' ') shown.pop_back();
    struct Named {
        const char* name;
        char byte;
    };
    // Example: "DCE: OK<Cr><Lf> " loses its prefix and trailing space, then becomes "OK\r\n".
    static constexpr Named kNamed[] = {{"<Cr>", '\r'}, {"<Lf>", '\n'}, {"<Nul>", '\0'}};
    std::string bytes;
    for (std::size_t at = 0; at < shown.size();) {
        bool named = false;
        for (const Named& item : kNamed) {
            const std::size_t length = std::char_traits<char>::length(item.name);
            if (shown.compare(at, length, item.name) == 0) {
                bytes += item.byte;
                at += length;
                named = true;
                break;
            }
        }
        if (!named) bytes += shown[at++];
    }
    return bytes;
}

void TakeTraceLine(TelegramTrace& trace, const std::string& line) {
    if (trace.full) return;
    const bool sending = line == kSendNotice;
    const bool receiving = line == kReceiveNotice;
    if (sending || receiving) {
        // A reply traced without a telegram before it in this call still counts.
        const bool opens = sending || trace.exchanges.empty() || trace.exchanges.back().replyTraced;
        // Only opening a 49th exchange sets full; a receive notice for the 48th exchange still
        // switches it to its reply.
        if (opens && trace.exchanges.size() >= kTracedExchanges) {
            trace.full = true;
            return;
        }
        if (opens) trace.exchanges.emplace_back();
        trace.inReply = receiving;
        if (receiving) trace.exchanges.back().replyTraced = true;
        return;
    }
    // Data lines seen before any notice belong to no exchange and are dropped.
    if (trace.exchanges.empty()) return;
    TracedExchange& last = trace.exchanges.back();
    if (StartsWith(line, kSentPrefix) && !trace.inReply) Append(last.sent, TracedBytes(line));
    if (StartsWith(line, kReceivedPrefix) && trace.inReply) Append(last.reply, TracedBytes(line));
}

}  // namespace lumhost
