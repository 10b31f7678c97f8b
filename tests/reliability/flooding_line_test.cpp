// A line that never falls quiet: every command that talks to the line ends
// within its bound while the far end keeps the input full, and the results
// are those of replies made of noise. Before each telegram the driver
// discards waiting input; on such a line that discard must end on its own
// bound, or the command would last as long as the noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "support/driver_library.h"
#include "support/host_log.h"
#include "support/init_file.h"
#include "support/station.h"
#include "support/work_directory.h"

#include "fault_matrix.h"
#include "flooding_line.h"
#include "process_usage.h"
#include "summary.h"

namespace vorev_reliability {
namespace {

using namespace vorev_test;

constexpr std::int32_t kTimeoutUnits = 20;  // 200 ms
constexpr std::int64_t kTimeoutMs = kTimeoutUnits * 10;
// Long past every command's bound: a command the flood holds ends late and
// fails its bound instead of hanging the test.
constexpr std::uint32_t kFloodLimitMs = 60000;
constexpr float kSentinel = -12345.0f;

// One step of the session and what it must leave, by translator kind:
// {result, loggedOn, chillerOpen}. Noise of the right length passes every
// exchange judged by length alone (logon, link); the list reply lacks
// "MONITOR UNIT" and the write replies lack their leading P: 1.
struct FloodStep {
    Command command;
    Outcome yorkTalk;
    Outcome xl;
};

constexpr FloodStep kSession[] = {
    {Command::kColdStart, {0, 0, 0}, {0, 0, 0}},     {Command::kBlockRead, {1, 1, 0}, {1, 1, 1}},
    {Command::kWriteSetpoint, {1, 1, 0}, {1, 1, 1}}, {Command::kWriteSwitch, {1, 1, 0}, {1, 1, 1}},
    {Command::kWarmStart, {0, 0, 0}, {0, 0, 0}},     {Command::kEndLum, {0, 0, 0}, {0, 0, 0}},
};

std::int32_t RunStep(Station& station, Command command, const std::string& device, float* values) {
    switch (command) {
        case Command::kColdStart: return ColdStart(station, device, kTimeoutUnits);
        case Command::kWarmStart: return WarmStart(station);
        case Command::kEndLum: return EndLum(station);
        case Command::kCloseCom: return CloseCom(station);
        case Command::kBlockRead: return BlockRead(station, 1, values);
        case Command::kWriteSetpoint: return WriteSetpoint(station, 47.5f);
        case Command::kWriteSwitch: return WriteSwitch(station, kRunContact, 1.0f);
    }
    return -1;
}

class FloodedStation : public ::testing::TestWithParam<int> {};

TEST_P(FloodedStation, EveryCommandEndsWithinItsBound) {
    ASSERT_NE(Driver().lumMain, nullptr) << Driver().error;
    const int kind = GetParam();
    WorkDirectory directory("reliability");
    ASSERT_TRUE(directory.Ready());
    ASSERT_TRUE(WriteInitFile(1, kind));
    const int descriptorsBefore = OpenDescriptorCount();

    std::int64_t maxMs = 0;
    int passed = 0;
    std::uint64_t flooded = 0;
    {
        const std::string device = "./ttyFlood";
        FloodingLine line(device, kFloodLimitMs);
        ASSERT_TRUE(line.Ready());
        line.Start();
        Station station;
        station.number = 1;
        for (const FloodStep& step : kSession) {
            const Outcome& expected = kind == kXl ? step.xl : step.yorkTalk;
            float values[LUM_VALUES_PER_BLOCK];
            std::fill(std::begin(values), std::end(values), kSentinel);
            ClearLinesOfThisThread();
            const auto start = std::chrono::steady_clock::now();
            const std::int32_t result = RunStep(station, step.command, device, values);
            const std::int64_t ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            const std::int64_t bound = 3 * WorstCaseMs(step.command, kind, kTimeoutMs);
            maxMs = std::max(maxMs, ms);
            const bool holds =
                result == expected.result && station.context.loggedOn == expected.loggedOn &&
                station.context.chillerOpen == expected.chillerOpen && ms < bound &&
                std::all_of(std::begin(values), std::end(values), [](float v) { return v == kSentinel; });
            if (holds) ++passed;
            EXPECT_TRUE(holds) << CommandName(step.command) << ": result " << result << " (expected " << expected.result
                               << "), loggedOn " << int{station.context.loggedOn} << " (" << expected.loggedOn
                               << "), chillerOpen " << station.context.chillerOpen << " (" << expected.chillerOpen
                               << "), " << ms << " ms (bound " << bound << " ms)\n"
                               << RecentLinesOfThisThread();
        }
        EXPECT_EQ(station.context.port, 0u);
        line.Stop();
        flooded = line.Sent();
    }
    const int descriptorsAfter = OpenDescriptorCount();
    EXPECT_EQ(descriptorsAfter, descriptorsBefore);
    WriteSummary("flood", "kind=" + std::to_string(kind) + " commands=" + std::to_string(std::size(kSession)) +
                              " passed=" + std::to_string(passed) + " max_ms=" + std::to_string(maxMs) +
                              " bytes=" + std::to_string(flooded) + " fd_before=" + std::to_string(descriptorsBefore) +
                              " fd_after=" + std::to_string(descriptorsAfter));
}

INSTANTIATE_TEST_SUITE_P(Flood, FloodedStation, ::testing::Values(kYorkTalk, kXl),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return param.param == kXl ? std::string("Xl") : std::string("YorkTalk");
                         });

}  // namespace
}  // namespace vorev_reliability
