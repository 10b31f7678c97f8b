// A unit's full monitor text as the translator sends it: the 430-byte list
// reply (the telegram's echo, "MONITOR UNIT nn" and the first point lines)
// and five pages, together more than 83 point lines with measured values and
// ON, OFF, OPEN and CLOSED states.
#pragma once

#include <array>
#include <string>

#include "vorev/lum.h"

namespace vorev_bench {

constexpr std::size_t kListReplyLength = 430;
constexpr int kMonitorPages = 5;

struct MonitorText {
    std::string listReply;                         // exactly kListReplyLength bytes
    std::array<std::string, kMonitorPages> pages;  // each ends in "<enter>", the last in "\r*"
    int pointLines;                                // P-lines over reply and pages
};

// `listTelegram` is echoed at the head of the list reply.
MonitorText MakeMonitorText(const std::string& listTelegram);

// The text BlockRead collects from it: list reply and pages back to back.
std::string CollectedText(const MonitorText& text);

// The collected text as it stands in a station's receive buffer, zero-filled
// behind it. False when it is longer than the 3000 bytes BlockRead collects.
bool FillReceiveBuffer(const MonitorText& text, char (&rx)[LUM_RX_SIZE]);

}  // namespace vorev_bench
