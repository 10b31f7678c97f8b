// A whole station on a COM port under Wine: ColdStart, block reads of unit 1,
// setpoint and on/off writes checked on the wire, EndLum.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bytes.h"
#include "checks.h"
#include "clock.h"
#include "driver.h"
#include "monitor_values.h"
#include "support/host_log.h"
#include "support/init_file.h"
#include "transcript.h"

namespace wine_checks {
namespace {

// Put in every slot before a BlockRead, so slots the driver does not write still hold it
// afterwards.
constexpr float kUntouched = -1.0f;

// One SingleWrite sent through tag C1, and what the wire must show for it.
struct Write {
    std::int32_t point;
    float value;
    const char* telegram;  // exactly as it must reach the translator
    // Length of the translator's reply that must follow the telegram; its first byte must also be
    // 'P'.
    std::size_t replyLength;
};

// Setpoints first, then stop (state 0) and start (state 1) through contact 1.
// A YORK TALK translator names the contact; an XL switch telegram always
// reads p01, whatever point the tag names.
const std::vector<Write>& SetpointWrites(int kind) {
    // Under kind 0 the p field repeats the point number: point 9 sends p09, and 45.1 goes out as
    // 45.10.
    static const std::vector<Write> kind0 = {{9, 45.1f, "f01s01p09e45.10e\r", 36},
                                             {10, 65.0f, "f01s01p10e65.00e\r", 36}};
    // Under kind 1, points 65 and 66 go out as p01 and p02 under s02. 120.5 is sent in five
    // characters, like 44.00.
    static const std::vector<Write> kind1 = {{65, 44.0f, "f01s02p01e44.00e\r", 36},
                                             {66, 120.5f, "f01s02p02e120.5e\r", 36}};
    return kind == 0 ? kind0 : kind1;
}

Write StopWrite(int kind) {
    // Both kinds send the same stop telegram; only the point the tag names differs.
    return kind == 0 ? Write{1, 0.0f, "f01s01p01e0e\r", 36} : Write{12, 0.0f, "f01s01p01e0e\r", 36};
}

Write StartWrite(int kind) {
    // Value -1 is the start, sent as state 1; its reply is expected three bytes shorter than the
    // others.
    return kind == 0 ? Write{1, -1.0f, "f01s01p01e1e\r", 33} : Write{64, -1.0f, "f01s01p01e1e\r", 33};
}

// Slot index, value and label for each slot checked after the setpoint writes and the stop; the
// setpoints come back as each kind wrote them.
std::vector<SlotValue> StoppedAfterWrites(int kind) {
    return {{1, 54.0f, "P01 leaving chilled water, stopped"},
            {13, 0.0f, "P12 motor current, stopped"},
            {27, 1.0f, "P25 chilled water pump OFF"},
            {41, kind == 0 ? 45.1f : 44.0f, "P38 chilled water setpoint as written"},
            {42, kind == 0 ? 65.0f : 120.5f, "P39 current limit setpoint as written"},
            {44, 0.0f, "P41 remote start/stop OPEN"}};
}

std::vector<SlotValue> RunningAfterWrites(int kind) {
    // Slots after the start. The values follow each kind's setpoints: 45.1 + 0.2 = 45.3 for kind
    // 0. Motor current follows the limit up to 70, so kind 1's 120.5 shows as 70.
    return {{1, kind == 0 ? 45.3f : 44.2f, "P01 leaving chilled water, setpoint + 0.2"},
            {13, kind == 0 ? 65.0f : 70.0f, "P12 motor current, the current limit up to 70"},
            {27, 0.0f, "P25 chilled water pump ON"},
            {44, 1.0f, "P41 remote start/stop MADE"}};
}

std::string Prefix(int kind) { return "kind " + std::to_string(kind) + ": "; }

void Fill(float (&values)[LUM_VALUES_PER_BLOCK]) {
    for (float& v : values) v = kUntouched;
}

// Empty when the result matches, otherwise one "what returned N, expected M; " item.
std::string ResultProblem(const char* what, std::int32_t result, std::int32_t expected) {
    if (result == expected) return std::string();
    return std::string(what) + " returned " + std::to_string(result) + ", expected " + std::to_string(expected) + "; ";
}

// A second open of the port while the station holds it. Windows refuses it
// (share mode 0); Wine grants it on a pseudo-terminal.
void ProbeExclusiveOpen(Report& report, const std::string& device, int kind) {
    // Share mode 0 asks for exclusive access, so a handle coming back means the port was not held
    // exclusively.
    const HANDLE second = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // The refusal is the passing case, and its error code goes into the check's name.
    if (second == INVALID_HANDLE_VALUE) {
        report.Pass(Prefix(kind) + "a second open of " + device + " is refused while the station holds it (error " +
                    std::to_string(GetLastError()) + ")");
        return;
    }
    // The granted handle is closed at once, and the case is recorded as skipped, not failed.
    CloseHandle(second);
    report.Skip(Prefix(kind) + "exclusive open of " + device,
                "Wine granted a second CreateFileA with share mode 0 on the pseudo-terminal; the refusal is shown "
                "by the Linux serial tests");
}

// Each captured line from the given mark on is reported, escaped, when it holds "rc 2", "failed",
// "Failed" or "Fail " with its space.
std::string NoFailureLogged(std::size_t from) {
    std::string problems;
    for (const std::string& text : vorev_test::CapturedTexts(from)) {
        if (text.find("rc 2") != std::string::npos || text.find("failed") != std::string::npos ||
            text.find("Failed") != std::string::npos || text.find("Fail ") != std::string::npos) {
            problems += "\"" + Escaped(text) + "\"; ";
        }
    }
    return problems;
}

// Counts exact matches of the whole telegram, so "\r" counts only entries that are a bare carriage
// return.
std::string CountProblem(const std::vector<std::string>& sent, const std::string& telegram, int expected) {
    int count = 0;
    for (const std::string& s : sent) count += s == telegram ? 1 : 0;
    if (count == expected) return std::string();
    return "\"" + Escaped(telegram) + "\" sent " + std::to_string(count) + " times, expected " +
           std::to_string(expected) + "; ";
}

// The write telegrams byte for byte and in order, each answered with its
// reply length; on a TRANSLATOR XL each on a freshly opened link.
std::string WireProblem(int kind, const std::vector<Write>& writes, const std::string& transcriptPath) {
    // Notes are dropped first, so an answer is always the very next entry and kind 1's link
    // telegrams sit at fixed offsets before a write.
    std::vector<LineEntry> all;
    std::string error;
    if (!ReadTranscript(transcriptPath, all, error)) return error;
    std::vector<LineEntry> entries;  // telegrams and replies, without notes
    for (const LineEntry& entry : all) {
        if (entry.source != Source::note) entries.push_back(entry);
    }

    std::string problems;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Every driver entry beginning with f01 is taken as a write telegram; their positions are
        // kept for the offset checks below.
        if (entries[i].source == Source::driver && entries[i].bytes.compare(0, 3, "f01") == 0) at.push_back(i);
    }
    std::string got;
    for (const std::size_t i : at) got += "\"" + Escaped(entries[i].bytes) + "\" ";
    // A wrong count ends the check here, listing what was sent, because the writes cannot then be
    // paired one to one.
    if (at.size() != writes.size()) {
        return "sent " + std::to_string(at.size()) + " write telegrams, expected " + std::to_string(writes.size()) +
               ": " + got;
    }
    for (std::size_t w = 0; w < writes.size(); ++w) {
        const std::size_t i = at[w];
        if (entries[i].bytes != writes[w].telegram) {
            problems += "write " + std::to_string(w + 1) + " sent \"" + Escaped(entries[i].bytes) + "\", expected \"" +
                        Escaped(writes[w].telegram) + "\"; ";
        }
        const bool answered = i + 1 < entries.size() && entries[i + 1].source == Source::translator;
        // The size test comes first, so bytes[0] is read only from a reply of the expected
        // non-zero length.
        if (!answered || entries[i + 1].bytes.size() != writes[w].replyLength || entries[i + 1].bytes[0] != 'P') {
            problems += "write " + std::to_string(w + 1) + " was not answered with " +
                        std::to_string(writes[w].replyLength) + " bytes beginning with P; ";
        }
        if (kind == 1) {
            // open link, its reply, the link password, its reply, the write.
            const bool fresh = i >= 4 && entries[i - 4].bytes == "open link 00,01\r" && entries[i - 2].bytes == "k4w\r";
            if (!fresh) {
                problems +=
                    "write " + std::to_string(w + 1) + " did not follow \"open link 00,01\\r\" and \"k4w\\r\"; ";
            }
            // Index 5 is the digit after s: f01s02p01... is a setpoint, while f01s01p01... is a
            // stop or start.
            const bool setpoint = writes[w].telegram[5] == '2';
            // Only setpoint writes must have close link right after their reply.
            if (setpoint && !(i + 2 < entries.size() && entries[i + 2].bytes == "close link\r")) {
                problems += "setpoint write " + std::to_string(w + 1) + " was not followed by \"close link\\r\"; ";
            }
        }
    }
    return problems;
}

}  // namespace

// Runs one station through a fixed order: ColdStart, a read of the running unit, setpoint writes
// and a stop, a start, then EndLum. The session log and the transcript are checked last. Each
// verdict covers its own calls, and later steps rely on the state the earlier ones left.
void CheckStation(Report& report, const std::string& device, int kind, const std::string& transcriptPath) {
    const std::string p = Prefix(kind);
    report.Begin();
    // Mark for NoFailureLogged, so it covers every line from ColdStart onward.
    const std::size_t sessionStart = vorev_test::CapturedSize();
    if (!vorev_test::PrepareInitFile(kStationNumber, kind)) {
        report.Fail(p + "station init file", "cannot write vorEV07.int in the current folder");
        return;
    }

    vorev_test::Station station = CheckedStation();
    StationContext& context = station.context;
    std::string problems = ResultProblem("ColdStart", vorev_test::ColdStart(station, device, kReadTimeout), LUM_DONE);
    if (context.port == 0) problems += "no port handle; ";
    if (context.translator != kind) problems += "translator " + std::to_string(context.translator) + "; ";
    if (std::strcmp(context.portSettings.name, device.c_str()) != 0) problems += "device name not kept; ";
    if (context.portSettings.baud != 9600 || context.portSettings.dataBits != 8) problems += "line settings not kept; ";
    if (context.timeout != kReadTimeout) problems += "time-out not kept; ";
    report.Verdict(p + "ColdStart on " + device + " (init file, open, close link, log off)", problems);
    // Without a port handle no later step can reach the translator, so only the init file is
    // removed.
    if (context.port == 0) {
        vorev_test::RemoveInitFile(kStationNumber);
        return;
    }
    ProbeExclusiveOpen(report, device, kind);

    float values[LUM_VALUES_PER_BLOCK];
    Fill(values);
    problems = ResultProblem("BlockRead", vorev_test::BlockRead(station, 1, values), LUM_DONE);
    // After the first read, the context must be logged on, have chillerOpen equal to the kind, and
    // hold the list telegram as its last command.
    if (context.loggedOn != 1) problems += "not logged on; ";
    if (context.chillerOpen != kind) problems += "chillerOpen " + std::to_string(context.chillerOpen) + "; ";
    if (std::strcmp(context.command, "list f02,s01\r") != 0) {
        problems += "list telegram \"" + Escaped(context.command) + "\"; ";
    }
    problems += CompareSlots(values, RunningUnitOne());
    problems += CompareUntouched(values, kUntouched);
    report.Verdict(p + "BlockRead of unit 1: the 83 values of a running unit", problems);

    // A copy, so the stop and start can be appended in the order they are sent; WireProblem checks
    // them in that same order.
    std::vector<Write> writes = SetpointWrites(kind);
    problems.clear();
    for (const Write& w : writes) {
        // The write's own telegram text labels its result problem.
        problems += ResultProblem(w.telegram, vorev_test::SingleWrite(station, "C1", w.point, w.value), LUM_DONE);
    }
    const Write stop = StopWrite(kind);
    problems += ResultProblem("stop", vorev_test::SingleWrite(station, "C1", stop.point, stop.value), LUM_DONE);
    writes.push_back(stop);
    Fill(values);
    problems += ResultProblem("BlockRead", vorev_test::BlockRead(station, 1, values), LUM_DONE);
    problems += CompareSlots(values, StoppedAfterWrites(kind));
    report.Verdict(p + "two setpoint writes and a stop, seen in the next BlockRead", problems);

    const Write start = StartWrite(kind);
    problems = ResultProblem("start", vorev_test::SingleWrite(station, "C1", start.point, start.value), LUM_DONE);
    writes.push_back(start);
    Fill(values);
    problems += ResultProblem("BlockRead", vorev_test::BlockRead(station, 1, values), LUM_DONE);
    problems += CompareSlots(values, RunningAfterWrites(kind));
    report.Verdict(p + "a start (value -1 sends state 1), seen in the next BlockRead", problems);

    problems = ResultProblem("EndLum", vorev_test::EndLum(station), LUM_DONE);
    if (context.port != 0) problems += "port handle still set; ";
    report.Verdict(p + "EndLum closes the port", problems);
    vorev_test::RemoveInitFile(kStationNumber);

    // Both checks run after EndLum, so the log check and the transcript cover the whole session,
    // close-down included.
    report.Verdict(p + "no failure in the driver's log of the session", NoFailureLogged(sessionStart));
    report.Verdict(p + "write telegrams on the wire, byte for byte", WireProblem(kind, writes, transcriptPath));

    std::vector<LineEntry> entries;
    std::string error;
    if (!ReadTranscript(transcriptPath, entries, error)) {
        report.Fail(p + "list and page telegrams", error);
        return;
    }
    const std::vector<std::string> sent = SentTelegrams(entries);
    // Three list telegrams, one for each BlockRead above, and fifteen bare carriage returns over
    // the whole session.
    problems = CountProblem(sent, "list f02,s01\r", 3) + CountProblem(sent, "\r", 15);
    // EndLum: close the link, log off, and log off again as the port closes.
    const std::vector<std::string> closing = {"close link\r", "logoff\r", "logoff\r"};
    // The size test keeps sent.end() - 3 from reaching before the start; the last three telegrams
    // must match in order.
    if (sent.size() < closing.size() || !std::equal(closing.begin(), closing.end(), sent.end() - 3)) {
        problems += "the session does not end with \"close link\\r\", \"logoff\\r\", \"logoff\\r\"; ";
    }
    report.Verdict(p + "on the wire: three \"list f02,s01\\r\", fifteen page requests, EndLum's close-down", problems);
}

}  // namespace wine_checks
