#include "serial/telegram.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "base/text.h"
#include "serial/port.h"

namespace vorev {
namespace {

constexpr std::int32_t kTraceBytesPerLine = 20;
constexpr std::size_t kTraceLineSize = 1000;
constexpr std::int32_t kDrainTimeoutUnits = 4;  // 40 ms
constexpr std::int32_t kMaxUnits = 0x7FFFFFFF;

// Writes one byte's display at `pos`: "<Cr>", "<Lf>" and "<Nul>" for those
// bytes, every other byte as itself followed by a space that the next item
// overwrites. Returns the new position.
std::size_t PutTraceItem(char* line, std::size_t pos, unsigned char byte) {
    const char* shown = nullptr;
    if (byte == '\r') shown = "<Cr>";
    if (byte == '\n') shown = "<Lf>";
    // A zero byte would end the line's text; show it instead.
    if (byte == '\0') shown = "<Nul>";
    if (shown != nullptr) {
        const std::size_t length = std::strlen(shown);
        // A piece of the line: TraceTelegram ends the whole line with its zero byte.
        std::memcpy(line + pos, shown, length);  // NOLINT(bugprone-not-null-terminated-result)
        return pos + length;
    }
    line[pos] = static_cast<char>(byte);
    line[pos + 1] = ' ';
    return pos + 1;
}

// Reads byte by byte until a read finds nothing within the read time-out in
// force, kDrainMaxBytes bytes have come, or kDrainMaxMs ms have passed.
void SwallowUntilQuiet(PortHandle port) {
    const std::uint64_t started = NowMs();
    char scratch = 0;
    for (std::int32_t drained = 0; drained < kDrainMaxBytes; ++drained) {
        if (ComRead(port, &scratch, 1, nullptr) != kComOk) break;
        if (NowMs() - started >= kDrainMaxMs) break;
    }
}

}  // namespace

bool SendStr(PortHandle port, const char* bytes, std::int32_t length) {
    ComPurge(port);
    LogLine(kLevelNotice, "VOREV: SendStr() sending...");
    TraceTelegram(kTraceSent, bytes, length & 0xFFFF);
    return ComWrite(port, bytes, length, nullptr) == kComOk;
}

bool SendText(PortHandle port, const char* text) {
    return SendStr(port, text, static_cast<std::int32_t>(std::strlen(text)));
}

Reception ReceiveStr(PortHandle port, char* buffer, std::int32_t count) {
    std::int32_t received = 0;
    const bool read = ComRead(port, buffer, count, &received) == kComOk;
    return Reception{read && received == count, received};
}

void DrainInput(PortHandle port, std::int32_t timeoutUnits) {
    ComSetReadTimeout(port, kDrainTimeoutUnits);
    SwallowUntilQuiet(port);
    ComSetReadTimeout(port, timeoutUnits);
}

void WaitOutLateReply(PortHandle port, std::int32_t timeoutUnits) {
    // A translator answers its telegrams in order: a reply that missed its
    // read is on its way unless the line stays quiet for longer than the
    // driver waited for it.
    const std::int64_t quietUnits = std::max<std::int64_t>(kDrainTimeoutUnits, 2 * std::int64_t{timeoutUnits});
    ComSetReadTimeout(port, static_cast<std::int32_t>(std::min<std::int64_t>(quietUnits, kMaxUnits)));
    SwallowUntilQuiet(port);
    ComSetReadTimeout(port, timeoutUnits);
}

void DiscardInput(PortHandle port) { ComPurge(port); }

void PauseExchange(std::uint32_t ms) { Pause(ms); }

void TraceTelegram(const char* prefix, const char* bytes, std::int32_t length) {
    LogEmptyLine(kLevelDetail);
    if (bytes == nullptr || length <= 0) return;
    const std::size_t prefixLength = std::strlen(prefix);
    for (std::int32_t start = 0; start < length; start += kTraceBytesPerLine) {
        const std::int32_t end = start + kTraceBytesPerLine < length ? start + kTraceBytesPerLine : length;
        char line[kTraceLineSize];
        std::memcpy(line, prefix, prefixLength);
        std::size_t pos = prefixLength;
        bool endsWithSpace = false;
        for (std::int32_t i = start; i < end; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            pos = PutTraceItem(line, pos, byte);
            endsWithSpace = byte != '\r' && byte != '\n' && byte != '\0';
        }
        if (endsWithSpace) ++pos;  // the space behind the last ordinary byte survives
        line[pos] = '\0';
        LogLine(kLevelDetail, "%s", line);
    }
}

void TraceReceivedText(const char* text, std::size_t arrived) {
    LogLine(kLevelDetail, "VOREV: Received...");
    TraceTelegram(kTraceReceived, text, static_cast<std::int32_t>(TextLength(text, arrived)));
}

}  // namespace vorev
