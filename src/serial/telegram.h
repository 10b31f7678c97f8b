// Telegram exchange with the translator and the readable trace of every
// telegram in the host's log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vorev/lum.h"

namespace vorev {

constexpr char kTraceSent[] = "DTE: ";
constexpr char kTraceReceived[] = "DCE: ";

// Discards stale input, logs and traces the telegram, writes it. True when
// every byte was written.
bool SendStr(const StationContext& station, const char* bytes, std::int32_t length);

// Sends a zero-terminated telegram text.
bool SendText(const StationContext& station, const char* text);

// Reads exactly `count` bytes into `buffer` within the station's read
// time-out. The bytes that arrived stay at the start of the buffer; nothing
// is terminated, traced or logged.
bool ReceiveStr(const StationContext& station, char* buffer, std::int32_t count);

// Swallows what the line still delivers until it stays quiet for 40 ms, then
// puts the station's own read time-out back in force. A line that never falls
// quiet is drained for at most kDrainMaxBytes bytes or kDrainMaxMs ms.
void DrainInput(const StationContext& station);
constexpr std::int32_t kDrainMaxBytes = 4096;
constexpr std::uint32_t kDrainMaxMs = 5000;

// Logs an empty line, then the bytes twenty to a line behind `prefix`.
void TraceTelegram(const char* prefix, const char* bytes, std::int32_t length);

// Logs "VOREV: Received..." and traces `text` (up to its first zero byte,
// never beyond `size` bytes) as received.
void TraceReceivedText(const char* text, std::size_t size);

}  // namespace vorev
