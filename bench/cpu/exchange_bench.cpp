// Whole requests through LumMain against the scripted line: a block read of
// a unit's monitor pages and single writes of a setpoint and a switch, for
// both translator kinds. The line's virtual clock makes every pause and
// time-out free, so the time is the CPU cost of the driver and the line.
// The script for each request is laid out with the timer stopped.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "monitor_text.h"

namespace vorev_bench {
namespace {

constexpr std::int32_t kYorkTalk = 0;
constexpr std::int32_t kXl = 1;

using Script = std::vector<std::pair<std::string, std::string>>;  // telegram, reply

// A reply of the given length; the translator accepts a write with a 'P'.
std::string Reply(std::size_t length, char first) { return std::string(1, first) + std::string(length - 1, '.'); }

const Script kXlLogon = {
    {"logon\r", "\r\nPLEASE ENTER PASSWORD"},
    {"7\r", Reply(41, 'L')},
};
const Script kXlOpenLink = {
    {"open link 00,01\r", Reply(74, 'O')},
    {"k4w\r", Reply(40, 'K')},
};

Script Join(std::initializer_list<Script> parts) {
    Script joined;
    for (const Script& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

Script MonitorPages(const char* listTelegram) {
    const MonitorText text = MakeMonitorText(listTelegram);
    Script script = {{listTelegram, text.listReply}};
    for (const std::string& page : text.pages) script.push_back({"\r", page});
    return script;
}

// The station's state before each request.
struct Station {
    std::int32_t translator;
    std::uint8_t loggedOn;
    std::int32_t chillerOpen;
};

void Prepare(StationContext& context, const Station& station) {
    context.port = vorev_test::ScriptedLine::kHandle;
    context.timeout = 100;
    context.translator = station.translator;
    context.loggedOn = station.loggedOn;
    context.chillerOpen = station.chillerOpen;
}

void Lay(BenchLine& line, const Script& script) {
    for (const auto& step : script) line.script().Expect(step.first, step.second);
}

// One request as it should go: LUM_DONE, and exactly the script on the line.
bool Serve(DriverRequest& request, const Station& station, const Script& script) {
    BenchLine line;
    Lay(line, script);
    Prepare(*request.context, station);
    return LumMain(&request) == LUM_DONE && line.FollowedScript();
}

void RunRequests(benchmark::State& state, DriverRequest& request, const Station& station, const Script& script) {
    // The uncounted first request.
    if (!Serve(request, station, script)) {
        Fail(state, "the request did not follow its script");
        return;
    }
    ResetAllocationCounts();
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<BenchLine> line;
        line.emplace();
        Lay(*line, script);
        Prepare(*request.context, station);
        state.ResumeTiming();

        const std::int32_t result = CallDriver(request);

        state.PauseTiming();
        const bool followed = result == LUM_DONE && line->FollowedScript();
        line.reset();
        if (!followed) {
            Fail(state, "the request did not follow its script");
            break;
        }
        state.ResumeTiming();
    }
    ReportAllocations(state, CurrentAllocationCounts());
}

void BlockRead(benchmark::State& state, Station station, const Script& before) {
    StationContext context;
    std::memset(&context, 0, sizeof context);
    float values[LUM_VALUES_PER_BLOCK] = {};
    BlockReadParams block{};
    block.tagName = "M101";
    block.unit = 1;
    block.pointKind = LUM_MONITOR_POINT;
    block.pointNumber = 1;
    block.blockSize = LUM_VALUES_PER_BLOCK;
    block.values = values;
    DriverRequest request{&context, LUM_BLOCK_READ, 1, 0, &block};
    RunRequests(state, request, station, Join({before, MonitorPages("list f02,s01\r")}));
}

void SingleWrite(benchmark::State& state, Station station, std::int32_t pointNumber, float value,
                 const Script& script) {
    StationContext context;
    std::memset(&context, 0, sizeof context);
    float written = value;
    SingleWriteParams block{};
    block.tagName = "C109";
    block.pointKind = LUM_CONTROL_POINT;
    block.pointNumber = pointNumber;
    block.values = &written;
    DriverRequest request{&context, LUM_SINGLE_WRITE, 1, 0, &block};
    RunRequests(state, request, station, script);
}

// Logged on: the list telegram and five pages.
BENCHMARK_CAPTURE(BlockRead, york_logged_on, Station{kYorkTalk, 1, 0}, Script{});
// The link open: the same telegrams on a TRANSLATOR XL.
BENCHMARK_CAPTURE(BlockRead, xl_link_open, Station{kXl, 1, 1}, Script{});
// A fresh TRANSLATOR XL: logon, password and link first.
BENCHMARK_CAPTURE(BlockRead, xl_logon_and_link, Station{kXl, 0, 0}, Join({kXlLogon, kXlOpenLink}));

BENCHMARK_CAPTURE(SingleWrite, york_setpoint, Station{kYorkTalk, 1, 0}, 9, 45.5f,
                  Script{{"f01s01p09e45.50e\r", Reply(36, 'P')}});
BENCHMARK_CAPTURE(SingleWrite, york_switch, Station{kYorkTalk, 1, 0}, 3, 1.0f,
                  Script{{"f01s01p03e1e\r", Reply(33, 'P')}});
// A TRANSLATOR XL opens its link for every write; a setpoint closes it again.
BENCHMARK_CAPTURE(SingleWrite, xl_setpoint, Station{kXl, 1, 0}, 65, 44.0f,
                  Join({kXlOpenLink, {{"f01s02p01e44.00e\r", Reply(36, 'P')}, {"close link\r", Reply(59, 'C')}}}));
BENCHMARK_CAPTURE(SingleWrite, xl_switch, Station{kXl, 1, 0}, 12, 1.0f,
                  Join({kXlOpenLink, {{"f01s01p01e1e\r", Reply(33, 'P')}}}));

}  // namespace
}  // namespace vorev_bench
