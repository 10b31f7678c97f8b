// What the Win32 serial back end does under Wine, seen through the protocol:
// waiting input discarded before a telegram, the read time-out on a silent
// line, and the bounded drain of a line that never falls quiet. The
// simulator runs with
//   --fault page:extra:40:after=4:once   40 "+" after the fifth page
//   --fault list:silent:after=2          no reply from the third list on
//   --fault setpoint:babble:20000:once   "~" after the setpoint reply, a byte
//                                        a millisecond, until a telegram comes
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bytes.h"
#include "checks.h"
#include "clock.h"
#include "driver.h"
#include "support/host_log.h"
#include "support/init_file.h"
#include "transcript.h"

namespace wine_checks {
namespace {

constexpr std::size_t kJunkBytes = 40;
// The drain after a setpoint reply stops after 4096 bytes or 5 s.
constexpr double kDrainBoundSeconds = 5.0;
// 300 ms: short enough that a read time-out left at the 1000 ms of the open,
// or taken as milliseconds instead of 10 ms units, falls outside the bounds.
constexpr std::int32_t kFaultTimeout = 30;

std::string Prefix(int kind) { return "kind " + std::to_string(kind) + ": "; }

int CountSent(const std::vector<LineEntry>& entries, const std::string& telegram) {
    int count = 0;
    for (const LineEntry& entry : entries) count += entry.source == Source::driver && entry.bytes == telegram ? 1 : 0;
    return count;
}

int CountLog(std::size_t from, const std::string& part) {
    int count = 0;
    for (const std::string& text : vorev_test::CapturedTexts(from))
        count += text.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// The junk went out on the line: the fifth page's reply ends in it.
// The babble's end as the simulator noted it: "babble ended (WHY) after N bytes".
bool BabbleEnded(const std::vector<LineEntry>& entries, std::string& why, long& bytes) {
    for (const LineEntry& entry : entries) {
        if (entry.source != Source::note || entry.bytes.compare(0, 14, "babble ended (") != 0) continue;
        const std::size_t close = entry.bytes.find(')');
        const std::size_t after = entry.bytes.find(" after ");
        if (close == std::string::npos || after == std::string::npos) return false;
        why = entry.bytes.substr(14, close - 14);
        bytes = std::strtol(entry.bytes.c_str() + after + 7, nullptr, 10);
        return true;
    }
    return false;
}

bool JunkWasSent(const std::vector<LineEntry>& entries) {
    const std::string junk(kJunkBytes, '+');
    for (const LineEntry& entry : entries) {
        if (entry.source == Source::translator && entry.bytes.size() > junk.size() &&
            entry.bytes.compare(entry.bytes.size() - junk.size(), junk.size(), junk) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void CheckLineFaults(Report& report, const std::string& device, int kind, const std::string& transcriptPath) {
    const std::string p = Prefix(kind);
    report.Begin();
    if (!vorev_test::PrepareInitFile(kStationNumber, kind)) {
        report.Fail(p + "station init file", "cannot write vorEV07.int in the current folder");
        return;
    }
    vorev_test::Station station = CheckedStation();
    StationContext& context = station.context;
    if (vorev_test::ColdStart(station, device, kFaultTimeout) != LUM_DONE || context.port == 0) {
        report.Fail(p + "ColdStart on " + device, "no port");
        vorev_test::RemoveInitFile(kStationNumber);
        return;
    }

    // The first read leaves 40 bytes waiting after the fifth page; the list
    // telegram of the second is sent only after they were discarded, so its
    // 430-byte reply lands whole at the start of the receive buffer.
    float values[LUM_VALUES_PER_BLOCK] = {};
    std::string problems;
    if (vorev_test::BlockRead(station, 1, values) != LUM_DONE) problems += "first BlockRead failed; ";
    const std::size_t secondRead = vorev_test::CapturedSize();
    std::memset(values, 0, sizeof values);
    if (vorev_test::BlockRead(station, 1, values) != LUM_DONE) problems += "second BlockRead failed; ";
    const auto* rxEnd = static_cast<const char*>(std::memchr(context.rx, '\0', sizeof context.rx));
    const char* rxBegin = context.rx;
    const std::string rx(rxBegin, rxEnd == nullptr ? rxBegin + sizeof context.rx : rxEnd);
    if (rx.compare(0, 17, "\n\rMONITOR UNIT 01") != 0) {
        problems += "the receive buffer begins \"" + Escaped(rx.substr(0, 24)) + "\", not with the list reply; ";
    }
    if (rx.find('+') != std::string::npos) problems += "junk in the receive buffer; ";
    if (values[1] != 44.2f) problems += "slot 1 holds " + std::to_string(values[1]) + "; ";
    if (CountLog(secondRead, "retry") != 0) problems += "the second read needed a retry; ";
    std::vector<LineEntry> entries;
    std::string error;
    if (!ReadTranscript(transcriptPath, entries, error)) {
        problems += error + "; ";
    } else {
        if (!JunkWasSent(entries)) problems += "the simulator's transcript shows no junk after a page; ";
        if (CountSent(entries, "list f02,s01\r") != 2) problems += "the list telegram was not sent exactly twice; ";
    }
    report.Verdict(p + "40 bytes waiting after the last page are discarded before the next telegram", problems);

    // Every list telegram of the third read goes unanswered: three attempts,
    // each failing after one whole read time-out without a byte, then waiting
    // for the line to stay quiet for two more (a late reply is waited out).
    const std::size_t thirdRead = vorev_test::CapturedSize();
    const double started = NowSeconds();
    const std::int32_t result = vorev_test::BlockRead(station, 1, values);
    const double elapsed = NowSeconds() - started;
    problems.clear();
    if (result != LUM_DEVICE_FAILED) problems += "result " + std::to_string(result) + ", expected 2; ";
    const double timeout = kFaultTimeout / 100.0;
    if (elapsed < 9 * timeout * 0.8 || elapsed > 9 * timeout + 1.5) {
        char text[120];
        std::snprintf(text, sizeof text, "took %.2f s, expected about %.1f s (three attempts of 3 read time-outs); ",
                      elapsed, 9 * timeout);
        problems += text;
    }
    const int listFailures = CountLog(thirdRead, "VorEV: BlockRead() 'List f02' Failed. Tag '");
    if (listFailures != 3) problems += std::to_string(listFailures) + " list failures logged, expected 3; ";
    if (CountLog(thirdRead, "VOREV: BlockRead() retry 3") != 1) problems += "no \"retry 3\" logged; ";
    if (ReadTranscript(transcriptPath, entries, error) && CountSent(entries, "list f02,s01\r") != 5) {
        problems += "the list telegram was not sent five times in all; ";
    }
    char name[256];
    std::snprintf(
        name, sizeof name,
        "%sa silent line fails each read after the read time-out and a quiet line (3 x 3 x %.1f s, took %.2f s)",
        p.c_str(), timeout, elapsed);
    report.Verdict(name, problems);

    // A setpoint write whose reply is followed by endless "~": the drain
    // after the reply gives up at its bound, the write is accepted, and the
    // next telegram (kind 1: the write's own close link; kind 0: EndLum's)
    // ends the babble.
    const double writeStarted = NowSeconds();
    const std::int32_t written = vorev_test::SingleWrite(station, "C1", kind == 0 ? 9 : 65, 46.0f);
    const double writeSeconds = NowSeconds() - writeStarted;
    const std::int32_t ended = vorev_test::EndLum(station);
    problems.clear();
    if (written != LUM_DONE) problems += "the write returned " + std::to_string(written) + "; ";
    if (writeSeconds > kDrainBoundSeconds + 2.5) {
        char text[80];
        std::snprintf(text, sizeof text, "the write took %.2f s; ", writeSeconds);
        problems += text;
    }
    std::string why;
    long babbled = 0;
    if (!ReadTranscript(transcriptPath, entries, error)) {
        problems += error + "; ";
    } else if (!BabbleEnded(entries, why, babbled)) {
        problems += "the simulator noted no end of the babble; ";
    } else if (why != "telegram arrived") {
        problems +=
            "the babble ended (" + why + ") after " + std::to_string(babbled) + " bytes, not by the next telegram; ";
    }
    // On a loaded machine the simulator can stall for more than the drain's
    // 40 ms quiet time, and the drain then ends early, as it should: the
    // bound itself is only exercised when the babble went on past it. The
    // scripted-line unit tests pin the bound down without timing.
    const char* exercised = babbled >= 1000 ? "" : "; the line fell quiet early, bound not reached";
    std::snprintf(name, sizeof name,
                  "%sa line that never falls quiet holds a write only up to the drain's bound "
                  "(took %.2f s, %ld bytes babbled%s)",
                  p.c_str(), writeSeconds, babbled, exercised);
    report.Verdict(name, problems);

    problems = ended == LUM_DONE && context.port == 0 ? std::string() : "EndLum failed or left the port open";
    report.Verdict(p + "EndLum after the faults", problems);
    vorev_test::RemoveInitFile(kStationNumber);
}

}  // namespace wine_checks
