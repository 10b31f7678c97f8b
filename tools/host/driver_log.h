// What the driver writes through the host's err, which driver_log.cpp
// exports: shown by verbosity, kept per driver call so that a failed call can
// show its lines afterwards, and counted for the telegrams each call sent.
#pragma once

#include <string>
#include <vector>

#include "telegram_trace.h"

namespace lumhost {

struct DriverLogLine {
    int level = 0;
    std::string text;
};

// 0: nothing shown as it comes; 1: every line but the telegram trace;
// 2: everything.
void SetLogVerbosity(int verbosity);
int LogVerbosity();

// Starts a driver call: forgets the previous call's lines and count.
void BeginCallLog();
// Telegrams the current call sent ("VOREV: SendStr() sending..." lines).
int TelegramsInCall();
// The call's last `count` lines outside the telegram trace.
std::vector<DriverLogLine> CallLogTail(std::size_t count);
// The call's telegrams and the replies the driver traced, read from its trace.
std::vector<TracedExchange> CallExchanges();

// A line of the telegram trace: "DTE: ...", "DCE: ..." or the empty line
// that opens one.
bool IsTraceLine(const std::string& text);
// "[32] text", with control bytes and bytes above 0x7E shown as '?', so
// that nothing from the line can steer the terminal.
std::string ShownLogLine(int level, const std::string& text);

}  // namespace lumhost
