/*
 * Builds a synthetic monitor text: a fixed-length list reply and five pages of numbered point
 * lines drawn in turn from a table of point shapes, plus helpers that join the text and copy it
 * into a receive buffer. Point numbers run on without a gap from the list reply into the pages.
 */
#include "monitor_text.h"

#include <cstdio>
#include <cstring>

namespace vorev_bench {
namespace {

// What a monitor page shows for a point.
struct PointShape {
    const char* name;
    const char* state;  // nullptr: a measured value
    double base;
    const char* unit;
};

constexpr PointShape kShapes[] = {
    {"CHW LEAVING", nullptr, 44.1, "F"},   {"CHW RETURN", nullptr, 54.3, "F"}, {"COND LEAVING", nullptr, 94.7, "F"},
    {"EVAP PRESS", nullptr, 38.2, "PSIG"}, {"CHW PUMP", "ON", 0, ""},          {"COND PRESS", nullptr, 121.5, "PSIG"},
    {"OIL PRESS", nullptr, 42.0, "PSID"},  {"COMPRESSOR", "OFF", 0, ""},       {"MOTOR AMPS", nullptr, 88.0, "%"},
    {"VANE MOTOR", "OPEN", 0, ""},         {"FLOW SWITCH", "CLOSED", 0, ""},   {"OIL TEMP", nullptr, -12.25, "F"},
    {"RUN HOURS", nullptr, 10234.5, "H"},
};
constexpr int kShapeCount = static_cast<int>(sizeof kShapes / sizeof kShapes[0]);

constexpr int kPointsPerPage = 16;

std::string PointLine(int number) {
    // Shapes repeat every kShapeCount points: point 14 uses (14 - 1) % 13 = 0, the CHW LEAVING
    // shape again.
    const PointShape& shape = kShapes[(number - 1) % kShapeCount];
    char line[64];
    if (shape.state != nullptr) {
        std::snprintf(line, sizeof line, "P%02d %-12s %-6s\r", number, shape.name, shape.state);
    } else {
        // Values grow with the point number so no two lines repeat: point 2 prints 54.3 + 2 * 0.3
        // = 54.9.
        std::snprintf(line, sizeof line, "P%02d %-12s %7.1f %s\r", number, shape.name, shape.base + number * 0.3,
                      shape.unit);
    }
    return line;
}

}  // namespace

MonitorText MakeMonitorText(const std::string& listTelegram) {
    MonitorText text{};
    int number = 1;
    std::string reply = listTelegram + "MONITOR UNIT 01\r";
    // As many point lines as fit, then a line of spaces up to the reply's
    // fixed length.
    for (std::string line = PointLine(number); reply.size() + line.size() < kListReplyLength;
         line = PointLine(++number)) {
        // The strict < leaves at least one byte for the closing \r; the line that did not fit is
        // dropped, and number still names it, so that point opens the first page.
        reply += line;
    }
    reply += std::string(kListReplyLength - reply.size() - 1, ' ') + "\r";
    text.listReply = reply;

    for (int page = 0; page < kMonitorPages; ++page) {
        std::string body = "\r";
        for (int i = 0; i < kPointsPerPage; ++i) body += PointLine(number++);
        body += page + 1 < kMonitorPages ? "MORE... Press <enter>" : "*";
        text.pages[static_cast<std::size_t>(page)] = body;
    }
    // number is the next unused point, so this counts every point line in the reply and the pages.
    text.pointLines = number - 1;
    return text;
}

std::string CollectedText(const MonitorText& text) {
    std::string collected = text.listReply;
    for (const std::string& page : text.pages) collected += page;
    return collected;
}

bool FillReceiveBuffer(const MonitorText& text, char (&rx)[LUM_RX_SIZE]) {
    const std::string collected = CollectedText(text);
    std::memset(rx, 0, sizeof rx);
    // One byte is held back so the text stays zero-terminated for readers that use strlen.
    if (collected.size() > sizeof rx - 1) return false;
    std::memcpy(rx, collected.data(), collected.size());
    return true;
}

}  // namespace vorev_bench
