// Telegram exchange with the translator over an open device, and the
// readable trace of every telegram in the host's log. The protocol above it
// reaches the line only through these functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "serial/serial_platform.h"

namespace vorev {

constexpr char kTraceSent[] = "DTE: ";
constexpr char kTraceReceived[] = "DCE: ";

// Discards stale input, logs and traces the telegram, writes it. True when
// every byte was written.
bool SendStr(PortHandle port, const char* bytes, std::int32_t length);

// Sends a zero-terminated telegram text.
bool SendText(PortHandle port, const char* text);

// What one ReceiveStr brought: the bytes that arrived lie at the start of
// the buffer, over whatever an earlier reply left behind them.
struct Reception {
    bool complete;         // all `count` bytes arrived
    std::int32_t arrived;  // bytes of this reply at the start of the buffer
};

// Reads exactly `count` bytes into `buffer` within the device's read
// time-out. Nothing is terminated, traced or logged.
Reception ReceiveStr(PortHandle port, char* buffer, std::int32_t count);

// Swallows what the line still delivers until it stays quiet for 40 ms, then
// puts the read time-out `timeoutUnits` (10 ms units) in force. A line that
// never falls quiet is drained for at most kDrainMaxBytes bytes or kDrainMaxMs
// ms.
void DrainInput(PortHandle port, std::int32_t timeoutUnits);
constexpr std::int32_t kDrainMaxBytes = 4096;
constexpr std::uint32_t kDrainMaxMs = 5000;

// After an exchange that failed: waits until the line has stayed quiet for
// twice the read time-out `timeoutUnits` (10 ms units, at least 40 ms) and
// swallows whatever arrives meanwhile, such as a reply that comes after its
// read gave up. Bounded like DrainInput: kDrainMaxBytes bytes, kDrainMaxMs ms
// and one quiet period. Then the station's read time-out, `timeoutUnits`, is
// in force again, as after DrainInput.
void WaitOutLateReply(PortHandle port, std::int32_t timeoutUnits);

// Discards waiting input (as before every telegram), for at most 500 ms.
void DiscardInput(PortHandle port);

// One of the protocol's fixed pauses between exchanges.
void PauseExchange(std::uint32_t ms);

// Logs an empty line, then the bytes twenty to a line behind `prefix`.
void TraceTelegram(const char* prefix, const char* bytes, std::int32_t length);

// Logs "VOREV: Received..." and traces the `arrived` bytes at the start of
// `text` (up to the first zero byte among them) as received; older text behind
// them in the buffer is never shown.
void TraceReceivedText(const char* text, std::size_t arrived);

}  // namespace vorev
