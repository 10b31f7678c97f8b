// Sixteen stations at once: each on its own pseudo-terminal with its own
// simulator, each driven by its own thread through cold start, tag parses,
// block reads and writes, and each checking that what it reads is its own
// translator's: a unit only its simulator reads for it, a setpoint only it
// wrote, the run contact as it last set it. Built with VOREV_TSAN the same
// test looks for data races between the stations (scripts/tsan.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/driver_library.h"
#include "support/host_log.h"
#include "support/init_file.h"
#include "support/simulator_process.h"
#include "support/station.h"
#include "support/work_directory.h"

#include "process_usage.h"
#include "summary.h"

namespace vorev_reliability {
namespace {

using namespace vorev_test;

constexpr int kStations = 16;
constexpr std::int32_t kTimeoutUnits = 50;  // 500 ms: room for a slow sanitizer build
constexpr int kDefaultRounds = 4;
constexpr float kSentinel = -12345.0f;
constexpr int kWriteUnit = 1;  // writes reach unit 1: s01, or the XL's link 00,01

// Slots of a unit's values as the simulator lays out its pages.
constexpr int kSetpointSlot = 41;          // P38 LCHW SETPOINT
constexpr int kRunContactSlot = 44;        // P41 RMT START/STOP: 1 made, 0 open
constexpr int kChilledWaterFlowSlot = 71;  // P66 CHW FLOW: 1000 + 24 (unit - 1) GPM

bool Sanitized() {
#if defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

int Rounds() {
    const char* text = std::getenv("VOREV_STATION_ROUNDS");
    const int rounds = text != nullptr ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : kDefaultRounds;
}

// Station i: translator kind i % 2, and a unit no other station of its kind
// reads (units 2-9 on a YORK TALK comms TRANSLATOR, whose tag names the unit
// by one digit, 8-15 on a TRANSLATOR XL). Its simulator has exactly as many
// units, so the simulators differ too.
int KindOf(int station) { return station % 2 == 0 ? kYorkTalk : kXl; }
int UnitOf(int station) { return KindOf(station) == kYorkTalk ? 2 + station / 2 : 8 + station / 2; }

// A setpoint no other station writes in any round, exact in a float and in
// the one decimal the pages show.
float SetpointOf(int station, int round) {
    return 40.0f + 0.5f * static_cast<float>(station) + 10.0f * static_cast<float>(round % 4);
}

struct StationLog {
    int reads = 0;
    int writes = 0;
    int parses = 0;
    std::int64_t maxCallMs = 0;
    std::vector<std::string> failures;
};

std::string MonitorAddress(int kind, int unit) {
    char address[16];
    if (kind == kXl) {
        std::snprintf(address, sizeof address, "M%02d01", unit);
    } else {
        std::snprintf(address, sizeof address, "M%d01", unit);
    }
    return address;
}

class StationThread {
  public:
    StationThread(int index, StationLog& log) : index_(index), kind_(KindOf(index)), unit_(UnitOf(index)), log_(log) {
        station_.number = index + 1;
    }

    void Run(const std::string& device, int rounds) {
        if (!Check(Timed([&] { return ColdStart(station_, device, kTimeoutUnits); }) == LUM_DONE, "cold start")) {
            return;
        }
        Check(station_.context.translator == kind_, "the init file's translator kind");
        for (int round = 0; round < rounds; ++round) Round(round);
        Check(Timed([&] { return EndLum(station_); }) == LUM_DONE, "EndLum");
        Check(station_.context.port == 0, "the device closed by EndLum");
    }

  private:
    template <typename Call>
    std::int32_t Timed(Call call) {
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t result = call();
        const std::int64_t ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        log_.maxCallMs = std::max(log_.maxCallMs, ms);
        return result;
    }

    bool Check(bool holds, const std::string& what) {
        if (!holds) {
            log_.failures.push_back("station " + std::to_string(index_ + 1) + ": " + what + "\n" +
                                    RecentLinesOfThisThread());
        }
        return holds;
    }

    // The host parses a tag before it uses it.
    bool Parse(std::int32_t command, const std::string& address, std::int32_t count, ParseParams& parsed) {
        parsed = ParseParams{};
        parsed.address = address.c_str();
        parsed.count = count;
        ++log_.parses;
        return SendCommand(station_, command, &parsed) == LUM_DONE;
    }

    std::int32_t ReadBlock(const ParseParams& parsed, const std::string& tag, float* values) {
        std::fill(values, values + LUM_VALUES_PER_BLOCK, kSentinel);
        BlockReadParams block{};
        block.tagName = tag.c_str();
        block.unit = parsed.unit;
        block.pointKind = parsed.pointKind;
        block.pointNumber = parsed.pointNumber;
        block.blockSize = 84;
        block.values = values;
        ++log_.reads;
        return Timed([&] { return SendCommand(station_, LUM_BLOCK_READ, &block); });
    }

    std::int32_t Write(const ParseParams& parsed, const std::string& tag, float value) {
        SingleWriteParams block{};
        block.tagName = tag.c_str();
        block.unit = parsed.unit;
        block.pointKind = parsed.pointKind;
        block.pointNumber = parsed.pointNumber;
        block.values = &value;
        ++log_.writes;
        return Timed([&] { return SendCommand(station_, LUM_SINGLE_WRITE, &block); });
    }

    void Round(int round) {
        const std::string ownUnit = MonitorAddress(kind_, unit_);
        const std::string writtenUnit = MonitorAddress(kind_, kWriteUnit);
        const std::string setpoint = kind_ == kXl ? "C065 1" : "C109";
        const std::string runContact = kind_ == kXl ? "C001" : "C101";
        const int expectedUnitField = kind_ == kXl ? unit_ : '0' + unit_;

        ParseParams own{};
        ParseParams written{};
        ParseParams setpointTag{};
        ParseParams contactTag{};
        if (!Check(Parse(LUM_BLOCK_PARSE, ownUnit, 84, own), "BlockParse " + ownUnit) ||
            !Check(Parse(LUM_SINGLE_PARSE, writtenUnit, 0, written), "SingleParse " + writtenUnit) ||
            !Check(Parse(LUM_SINGLE_PARSE, setpoint, 0, setpointTag), "SingleParse " + setpoint) ||
            !Check(Parse(LUM_SINGLE_PARSE, runContact, 0, contactTag), "SingleParse " + runContact)) {
            return;
        }
        Check(own.unit == expectedUnitField && own.pointKind == LUM_MONITOR_POINT && own.pointNumber == 1,
              "the parse of " + ownUnit + " gave unit " + std::to_string(own.unit));
        Check(setpointTag.pointKind == LUM_CONTROL_POINT && setpointTag.pointNumber == SetpointPoint(kind_),
              "the parse of " + setpoint + " gave point " + std::to_string(setpointTag.pointNumber));

        // The station's own unit: its chilled water flow tells the unit apart.
        float values[LUM_VALUES_PER_BLOCK];
        if (Check(ReadBlock(own, ownUnit, values) == LUM_DONE, "block read of " + ownUnit)) {
            Check(
                values[kChilledWaterFlowSlot] == 1000.0f + 24.0f * static_cast<float>(unit_ - 1),
                "unit " + std::to_string(unit_) + " reads a flow of " + std::to_string(values[kChilledWaterFlowSlot]));
        }

        // A setpoint and the run contact that only this station writes, read
        // back from unit 1 of its own translator.
        const float value = SetpointOf(index_, round);
        const bool running = round % 2 == 1;
        Check(Write(setpointTag, setpoint, value) == LUM_DONE, "setpoint write");
        Check(Write(contactTag, runContact, running ? 1.0f : 0.0f) == LUM_DONE, "run contact write");
        if (Check(ReadBlock(written, writtenUnit, values) == LUM_DONE, "block read of " + writtenUnit)) {
            Check(values[kSetpointSlot] == value,
                  "setpoint " + std::to_string(value) + " reads back as " + std::to_string(values[kSetpointSlot]));
            Check(values[kRunContactSlot] == (running ? 1.0f : 0.0f),
                  "run contact reads back as " + std::to_string(values[kRunContactSlot]));
        }
    }

    int index_;
    int kind_;
    int unit_;
    StationLog& log_;
    Station station_;
};

TEST(ManyStations, SixteenStationsOnSixteenLinesAtOnce) {
    ASSERT_NE(Driver().lumMain, nullptr) << Driver().error;
    WorkDirectory directory("reliability");
    ASSERT_TRUE(directory.Ready());
    for (int i = 0; i < kStations; ++i) ASSERT_TRUE(WriteInitFile(i + 1, KindOf(i)));
    const int rounds = Rounds();
    const int descriptorsBefore = OpenDescriptorCount();

    std::vector<StationLog> logs(kStations);
    const auto start = std::chrono::steady_clock::now();
    {
        // The simulators first, then all stations at once: the cold starts'
        // pauses overlap.
        std::vector<std::unique_ptr<SimulatorProcess>> simulators;
        for (int i = 0; i < kStations; ++i) {
            char link[16];
            std::snprintf(link, sizeof link, "./ttyS%02d", i);
            simulators.push_back(
                std::make_unique<SimulatorProcess>(SimulatorArguments(KindOf(i), link, {}, UnitOf(i))));
            ASSERT_TRUE(simulators.back()->Started()) << link;
        }
        std::vector<std::thread> threads;
        for (int i = 0; i < kStations; ++i) {
            threads.emplace_back([i, rounds, &logs] {
                char link[16];
                std::snprintf(link, sizeof link, "./ttyS%02d", i);
                StationThread(i, logs[static_cast<std::size_t>(i)]).Run(link, rounds);
            });
        }
        for (std::thread& thread : threads) thread.join();
    }
    const std::int64_t wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    const int descriptorsAfter = OpenDescriptorCount();
    EXPECT_EQ(descriptorsAfter, descriptorsBefore) << OpenDescriptorList();

    int reads = 0;
    int writes = 0;
    int parses = 0;
    int failures = 0;
    std::int64_t maxCallMs = 0;
    for (const StationLog& log : logs) {
        reads += log.reads;
        writes += log.writes;
        parses += log.parses;
        failures += static_cast<int>(log.failures.size());
        maxCallMs = std::max(maxCallMs, log.maxCallMs);
        for (const std::string& failure : log.failures) ADD_FAILURE() << failure;
    }
    EXPECT_EQ(reads, kStations * rounds * 2);
    EXPECT_EQ(writes, kStations * rounds * 2);
    WriteSummary("stations", "stations=" + std::to_string(kStations) + " rounds=" + std::to_string(rounds) +
                                 " reads=" + std::to_string(reads) + " writes=" + std::to_string(writes) +
                                 " parses=" + std::to_string(parses) + " failures=" + std::to_string(failures) +
                                 " max_call_ms=" + std::to_string(maxCallMs) + " wall_ms=" + std::to_string(wallMs) +
                                 " tsan=" + (Sanitized() ? "1" : "0") + " fd_before=" +
                                 std::to_string(descriptorsBefore) + " fd_after=" + std::to_string(descriptorsAfter));
}

}  // namespace
}  // namespace vorev_reliability
