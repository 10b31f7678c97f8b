// Long runs against the simulator with random faults, and a device that
// vanishes and comes back.
//
// What a host must do when a station's line dies (the simulator hangs up, an
// adapter is pulled): the station's reads then fail with 2 and its handle is
// dead. The host
//   1. closes the station's device with CloseCom (0 also on a dead line: the
//      logoff cannot go out, the descriptor is still closed), or leaves that
//      to ReOpenCom, which closes a device still open before it opens again;
//   2. calls ReOpenCom until it gives 0: the device may take a while to come
//      back (the simulator reopens after 200 ms). ReOpenCom does not apply
//      the station's read time-out: the reopened device waits 1 s per reply
//      until the next drain sets the station's own again (ChangeLumParams
//      with the same name applies it at once);
//   3. runs WarmStart: the translator lost its logon with the line, while the
//      station still counts itself logged on (and on a TRANSLATOR XL the
//      link open). Without it every read fails with 2, the translator
//      answering "please log on" to the list telegram.
// The soak follows the same procedure whenever a station's line commands
// keep failing; it clears the two logon flags itself where WarmStart would,
// without WarmStart's two 3 s pauses (the vanish test runs the real one).
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/driver_library.h"
#include "support/host_log.h"
#include "support/init_file.h"
#include "support/simulator_process.h"
#include "support/station.h"
#include "support/work_directory.h"

#include "command_bounds.h"
#include "process_usage.h"
#include "summary.h"

namespace vorev_reliability {
namespace {

using namespace vorev_test;

constexpr std::int32_t kTimeoutUnits = 20;  // 200 ms
// Until a drain puts the station's time-out back, a reopened device waits
// the 1 s it has when it is opened.
constexpr std::int64_t kReopenedTimeoutMs = 1000;
constexpr float kSentinel = -12345.0f;
constexpr int kReadUnit = 2;  // no write reaches it: its values never change
constexpr int kDefaultOperations = 80;
constexpr int kWarmUpRuns = 2;
constexpr long kRssGrowthLimitKib = 2048;
constexpr int kFailureStreakForRecovery = 3;
const std::string kLink = "./ttyS9x";  // at most 11 characters

std::int64_t MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::atoi(text);
}

std::uint64_t SoakSeed() {
    if (const char* text = std::getenv("VOREV_SOAK_SEED"); text != nullptr && *text != '\0') {
        return std::strtoull(text, nullptr, 10);
    }
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000007u;
}

// Random fault rules for one simulator run. Faults that change when bytes
// arrive (delay, gap, a reply split by a pause, babble) can bring a reply
// after its read gave up, or noise before the next one. Whatever the faults,
// a read that succeeds must deliver the unit's exact values, slot by slot.
// With VOREV_SOAK_TIMING=1 every rule is such a timing fault. Delays and
// pauses stay below three read time-outs: the driver waits out a reply that
// comes within two time-outs after its read gave up. A translator later than
// that on every telegram can still move values (a host must catch that).

struct RunFaults {
    std::vector<std::string> rules;
    bool timing = false;
};

std::string RandomTimingFault(std::mt19937_64& random) {
    auto pick = [&random](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    switch (pick(5)) {
        case 0: return ":delay:" + std::to_string(pick(2) == 0 ? 30 : 400);
        case 1: return ":delay:" + std::to_string(150 + 50 * pick(8));  // up to 500 ms
        case 2: return ":gap:1";
        case 3: return ":split:" + std::to_string(100 + 50 * pick(8));  // up to 450 ms
        default: return ":babble:" + std::to_string(200 + 100 * pick(30));
    }
}

RunFaults RandomFaults(std::mt19937_64& random, int kind, bool timingOnly) {
    static const char* const kYorkTalkKinds[] = {"access", "list", "page", "setpoint", "switch", "close", "logoff"};
    static const char* const kXlKinds[] = {"logon", "password", "open",   "linkpass", "list",
                                           "page",  "setpoint", "switch", "close",    "logoff"};
    auto pick = [&random](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    RunFaults faults;
    const int count = 1 + pick(3);  // 1 to 3 rules
    for (int i = 0; i < count; ++i) {
        std::string rule = kind == kXl ? kXlKinds[pick(10)] : kYorkTalkKinds[pick(7)];
        if (timingOnly) {
            rule += RandomTimingFault(random);
            faults.timing = true;
        } else {
            switch (pick(13)) {
                case 0: rule += ":silent"; break;
                case 1: rule += ":short:" + std::to_string(1 + pick(5)); break;
                case 2: rule += ":letter"; break;
                case 3: rule += ":zero"; break;
                case 4: rule += ":extra:" + std::to_string(1 + pick(20)); break;
                case 5:
                    rule += ":delay:" + std::to_string(pick(2) == 0 ? 30 : 400);
                    faults.timing = true;
                    break;
                case 6:
                    rule += ":gap:1";
                    faults.timing = true;
                    break;
                case 7:
                    rule += ":babble:" + std::to_string(200 + 100 * pick(30));
                    faults.timing = true;
                    break;
                case 8: rule += ":hangup:reopen"; break;
                case 9: rule += pick(3) == 0 ? ":hangup:exit" : ":short"; break;
                case 10:
                    rule += ":split:" + std::to_string(100 + 50 * pick(8));
                    faults.timing = true;
                    break;
                default: rule += ":silent"; break;
            }
        }
        switch (pick(3)) {
            case 0: rule += ":once"; break;
            case 1: rule += ":times=" + std::to_string(1 + pick(5)); break;
            default: rule += ":after=" + std::to_string(pick(20)); break;
        }
        faults.rules.push_back(rule);
    }
    return faults;
}

struct SoakCounts {
    int operations = 0;
    int reads = 0;
    int writes = 0;
    int parses = 0;
    int runs = 0;
    int faultRules = 0;
    int recoveries = 0;
    int vanished = 0;
    int results[3] = {0, 0, 0};
    int exactReads = 0;
    int movedReads = 0;
    int faultyReads = 0;  // reads in runs with fault rules
    int timingReads = 0;  // of them, in runs with timing faults
    std::int64_t maxCallMs = 0;
};

class Soak {
  public:
    Soak(int kind, std::uint64_t seed, bool timingOnly) : kind_(kind), random_(seed), timingOnly_(timingOnly) {
        station_.number = 1;
    }

    // Runs `operations` host requests over simulator runs of random length
    // and random faults.
    void Run(int operations) {
        start_ = std::chrono::steady_clock::now();
        for (int run = 0; counts_.operations < operations; ++run) {
            // The first run has no faults: its first read is the reference.
            const RunFaults faults = run == 0 ? RunFaults{} : RandomFaults(random_, kind_, timingOnly_);
            counts_.faultRules += static_cast<int>(faults.rules.size());
            ++counts_.runs;
            {
                SimulatorProcess simulator(SimulatorArguments(kind_, kLink, faults.rules));
                if (!simulator.Started()) {
                    ADD_FAILURE() << "the simulator did not start";
                    return;
                }
                if (run == 0) {
                    if (Call([&] { return ColdStart(station_, kLink, kTimeoutUnits); }, Command::kColdStart) != 0) {
                        ADD_FAILURE() << "cold start failed";
                        return;
                    }
                } else if (!Reconnect()) {
                    ADD_FAILURE() << "run " << run << ": the returned device could not be opened again";
                    return;
                }
                const int length = std::uniform_int_distribution<int>(15, 40)(random_);
                for (int i = 0; i < length && counts_.operations < operations; ++i) {
                    const Next next = Operate(faults, run);
                    if (next == Next::kStop) return;
                    if (next == Next::kEndRun) break;
                }
                simulator.Stop();
            }
            // Between runs nothing of the simulator is left. The station's
            // device (dead now) is open, unless the simulator exited for
            // good: then the failed ReOpenCom left the station without one.
            SampleUsage(run);
        }
        Call([&] { return EndLum(station_); }, Command::kEndLum);
        EXPECT_EQ(station_.context.port, 0u);
    }

    const SoakCounts& Counts() const { return counts_; }
    int DescriptorGrowth() const { return maxDescriptors_ - baseDescriptors_; }
    // What was open when the base was taken and when the most was.
    std::string DescriptorLists() const {
        return "at the base, " + baseDescriptorList_ + "at the most, " + maxDescriptorList_;
    }
    long RssGrowthKib() const { return maxRssKib_ - baseRssKib_; }
    std::int64_t WallMs() const { return MsSince(start_); }

  private:
    // Every call is bounded: three times the protocol's worst case, with the
    // read time-out a reopened device has until a drain.
    std::int32_t Call(const std::function<std::int32_t()>& call, Command command) {
        ClearLinesOfThisThread();
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t result = call();
        const std::int64_t ms = MsSince(start);
        counts_.maxCallMs = std::max(counts_.maxCallMs, ms);
        const std::int64_t bound = 3 * WorstCaseMs(command, kind_, kReopenedTimeoutMs);
        EXPECT_LT(ms, bound) << CommandName(command) << "\n" << RecentLinesOfThisThread();
        EXPECT_TRUE(result >= 0 && result <= 2) << CommandName(command) << " gave " << result;
        return result;
    }

    // The host's procedure for a dead or replaced line (see the top of the
    // file). ReOpenCom is tried for up to 5 s: a reopened simulator needs
    // 200 ms to come back, one that exited never does.
    bool Reconnect() {
        ++counts_.recoveries;
        if (std::uniform_int_distribution<int>(0, 1)(random_) == 0) {
            EXPECT_EQ(Call([&] { return CloseCom(station_); }, Command::kCloseCom), LUM_DONE);
            EXPECT_EQ(station_.context.port, 0u);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (ReOpenCom(station_) != LUM_DONE) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_NE(station_.context.port, 0u);
        station_.context.loggedOn = 0;  // what WarmStart leaves
        station_.context.chillerOpen = 0;
        failureStreak_ = 0;
        return true;
    }

    enum class Next { kGoOn, kEndRun, kStop };

    Next Operate(const RunFaults& faults, int run) {
        ++counts_.operations;
        const int choice = std::uniform_int_distribution<int>(0, 99)(random_);
        std::int32_t result = 0;
        if (choice < 60) {
            float values[LUM_VALUES_PER_BLOCK];
            std::fill(std::begin(values), std::end(values), kSentinel);
            ++counts_.reads;
            if (!faults.rules.empty()) ++counts_.faultyReads;
            if (faults.timing) ++counts_.timingReads;
            result = Call([&] { return BlockRead(station_, kReadUnit, values); }, Command::kBlockRead);
            CheckValues(result, values, faults, run);
        } else if (choice < 78) {
            ++counts_.writes;
            const float value = 40.0f + 0.5f * static_cast<float>(std::uniform_int_distribution<int>(0, 40)(random_));
            result = Call([&] { return WriteSetpoint(station_, value); }, Command::kWriteSetpoint);
        } else if (choice < 95) {
            ++counts_.writes;
            const float state = static_cast<float>(std::uniform_int_distribution<int>(0, 1)(random_));
            result = Call([&] { return WriteSwitch(station_, kRunContact, state); }, Command::kWriteSwitch);
        } else {
            ++counts_.parses;
            ParseParams parsed{};
            const char* address = kind_ == kXl ? "M0201" : "M201";
            parsed.address = address;
            parsed.count = 84;
            EXPECT_EQ(SendCommand(station_, LUM_BLOCK_PARSE, &parsed), LUM_DONE);
            return Next::kGoOn;
        }
        if (result >= 0 && result <= 2) ++counts_.results[result];
        failureStreak_ = result == 0 ? 0 : failureStreak_ + 1;
        if (::testing::Test::HasFatalFailure()) return Next::kStop;
        if (failureStreak_ >= kFailureStreakForRecovery && !Reconnect()) {
            // The simulator exited on a hang-up: the next run brings a new one.
            ++counts_.vanished;
            return Next::kEndRun;
        }
        return Next::kGoOn;
    }

    void CheckValues(std::int32_t result, const float* values, const RunFaults& faults, int run) {
        if (result != LUM_DONE) {
            EXPECT_TRUE(std::all_of(values, values + LUM_VALUES_PER_BLOCK, [](float v) { return v == kSentinel; }))
                << "a failed read touched the host's values (run " << run << ")";
            return;
        }
        if (reference_.empty()) {
            reference_.assign(values, values + LUM_VALUES_PER_BLOCK);
            return;
        }
        // The unit's values never change: a slot whose value differs from
        // the reference holds another slot's value, or none.
        std::string moved;
        for (int slot = 0; slot < LUM_VALUES_PER_BLOCK; ++slot) {
            if (std::memcmp(&values[slot], &reference_[static_cast<std::size_t>(slot)], sizeof(float)) == 0) continue;
            moved += " " + std::to_string(slot) + ":" + std::to_string(values[slot]) + "/" +
                     std::to_string(reference_[static_cast<std::size_t>(slot)]);
        }
        if (moved.empty()) {
            ++counts_.exactReads;
            return;
        }
        ++counts_.movedReads;
        std::string rules;
        for (const std::string& rule : faults.rules) rules += " " + rule;
        ADD_FAILURE() << "a read succeeded with values in other slots (slot:got/own):" << moved << "\nunder" << rules
                      << " (run " << run << ")\n"
                      << RecentLinesOfThisThread();
    }

    // Counts the descriptors besides the station's own device, so that a
    // run whose simulator exited for good (the station closed) and a run
    // with the device open compare alike; a descriptor kept after the
    // station let its device go still counts.
    void SampleUsage(int run) {
        const int descriptors = OpenDescriptorCount() - (station_.context.port != 0 ? 1 : 0);
        const long rss = ResidentKib();
        if (run < kWarmUpRuns) {
            baseDescriptors_ = maxDescriptors_ = descriptors;
            baseDescriptorList_ = maxDescriptorList_ = LabelledDescriptorList();
            baseRssKib_ = maxRssKib_ = rss;
            return;
        }
        if (descriptors > maxDescriptors_) {
            maxDescriptors_ = descriptors;
            maxDescriptorList_ = LabelledDescriptorList();
        }
        maxRssKib_ = std::max(maxRssKib_, rss);
    }

    std::string LabelledDescriptorList() const {
        return std::string("station device ") + (station_.context.port != 0 ? "open" : "closed") + ":\n" +
               OpenDescriptorList();
    }

    int kind_;
    std::mt19937_64 random_;
    Station station_;
    SoakCounts counts_;
    std::vector<float> reference_;
    bool timingOnly_;
    int failureStreak_ = 0;
    int baseDescriptors_ = 0;
    int maxDescriptors_ = 0;
    std::string baseDescriptorList_;
    std::string maxDescriptorList_;
    long baseRssKib_ = 0;
    long maxRssKib_ = 0;
    std::chrono::steady_clock::time_point start_;
};

class SoakRun : public ::testing::TestWithParam<int> {};

TEST_P(SoakRun, RandomFaultsLeaveNoDescriptorMemoryOrHang) {
    ASSERT_NE(Driver().lumMain, nullptr) << Driver().error;
    const int kind = GetParam();
    const std::uint64_t seed = SoakSeed() + static_cast<std::uint64_t>(kind);
    const int operations = EnvInt("VOREV_SOAK_OPERATIONS", kDefaultOperations);
    std::printf("soak kind %d seed %llu operations %d (VOREV_SOAK_SEED=%llu repeats it)\n", kind,
                static_cast<unsigned long long>(seed), operations,
                static_cast<unsigned long long>(seed - static_cast<std::uint64_t>(kind)));
    RecordProperty("seed", std::to_string(seed));
    WorkDirectory directory("reliability");
    ASSERT_TRUE(directory.Ready());
    ASSERT_TRUE(WriteInitFile(1, kind));

    const bool timingOnly = EnvInt("VOREV_SOAK_TIMING", 0) != 0;
    Soak soak(kind, seed, timingOnly);
    soak.Run(operations);
    const SoakCounts& c = soak.Counts();
    EXPECT_LE(soak.DescriptorGrowth(), 0) << soak.DescriptorLists() << "after EndLum:\n" << OpenDescriptorList();
    EXPECT_LT(soak.RssGrowthKib(), kRssGrowthLimitKib);
    EXPECT_GT(c.results[0], 0);
    WriteSummary(
        "soak", "kind=" + std::to_string(kind) + " seed=" + std::to_string(seed) +
                    " operations=" + std::to_string(c.operations) + " reads=" + std::to_string(c.reads) +
                    " writes=" + std::to_string(c.writes) + " parses=" + std::to_string(c.parses) +
                    " runs=" + std::to_string(c.runs) + " fault_rules=" + std::to_string(c.faultRules) +
                    " recoveries=" + std::to_string(c.recoveries) + " vanished=" + std::to_string(c.vanished) +
                    " rc0=" + std::to_string(c.results[0]) + " rc1=" + std::to_string(c.results[1]) +
                    " rc2=" + std::to_string(c.results[2]) + " exact_reads=" + std::to_string(c.exactReads) +
                    " moved_reads=" + std::to_string(c.movedReads) + " faulty_reads=" + std::to_string(c.faultyReads) +
                    " timing_reads=" + std::to_string(c.timingReads) + " timing_only=" + (timingOnly ? "1" : "0") +
                    " max_call_ms=" + std::to_string(c.maxCallMs) + " fd_growth=" +
                    std::to_string(soak.DescriptorGrowth()) + " rss_growth_kib=" + std::to_string(soak.RssGrowthKib()) +
                    " log_lines=" + std::to_string(LoggedLineCount()) + " wall_ms=" + std::to_string(soak.WallMs()) +
                    " failed=" + (::testing::Test::HasFailure() ? "1" : "0"));
}

INSTANTIATE_TEST_SUITE_P(Soak, SoakRun, ::testing::Values(kYorkTalk, kXl),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return param.param == kXl ? std::string("Xl") : std::string("YorkTalk");
                         });

// The line hangs up in the middle of a read and comes back on a new
// pseudo-terminal behind the same name. The YORK TALK station is closed with
// CloseCom first, the TRANSLATOR XL station is reopened without it.
class VanishingDevice : public ::testing::TestWithParam<int> {};

TEST_P(VanishingDevice, UsableAgainAfterReOpenComAndWarmStart) {
    ASSERT_NE(Driver().lumMain, nullptr) << Driver().error;
    const int kind = GetParam();
    WorkDirectory directory("reliability");
    ASSERT_TRUE(directory.Ready());
    ASSERT_TRUE(WriteInitFile(1, kind));
    const int descriptorsBefore = OpenDescriptorCount();
    float values[LUM_VALUES_PER_BLOCK];
    std::vector<float> reference;
    {
        // The second list telegram is answered by a hang-up; 200 ms later the
        // line is back, the translator logged off.
        SimulatorProcess simulator(SimulatorArguments(kind, kLink, {"list:hangup:reopen:after=1:once"}));
        ASSERT_TRUE(simulator.Started());
        Station station;
        station.number = 1;
        ASSERT_EQ(ColdStart(station, kLink, kTimeoutUnits), LUM_DONE);
        std::fill(std::begin(values), std::end(values), kSentinel);
        ASSERT_EQ(BlockRead(station, kReadUnit, values), LUM_DONE);
        reference.assign(values, values + LUM_VALUES_PER_BLOCK);

        std::fill(std::begin(values), std::end(values), kSentinel);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(BlockRead(station, kReadUnit, values), LUM_DEVICE_FAILED);
        EXPECT_LT(MsSince(start), 3 * WorstCaseMs(Command::kBlockRead, kind, kTimeoutUnits * 10));
        // The handle is dead: reads fail at once, and keep failing.
        start = std::chrono::steady_clock::now();
        EXPECT_EQ(BlockRead(station, kReadUnit, values), LUM_DEVICE_FAILED);
        EXPECT_LT(MsSince(start), 1000);
        EXPECT_TRUE(std::all_of(std::begin(values), std::end(values), [](float v) { return v == kSentinel; }));

        if (kind == kYorkTalk) {
            EXPECT_EQ(CloseCom(station), LUM_DONE);  // the logoff cannot go out; the close still works
            EXPECT_EQ(station.context.port, 0u);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::int32_t reopened = LUM_DEVICE_FAILED;
        while ((reopened = ReOpenCom(station)) != LUM_DONE && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_EQ(reopened, LUM_DONE);
        EXPECT_NE(station.context.port, 0u);

        // Still counted as logged on: the translator, logged off by the
        // hang-up, refuses the list telegram.
        EXPECT_EQ(station.context.loggedOn, 1);
        EXPECT_EQ(BlockRead(station, kReadUnit, values), LUM_DEVICE_FAILED);
        EXPECT_EQ(WarmStart(station), LUM_DONE);
        EXPECT_EQ(station.context.loggedOn, 0);
        std::fill(std::begin(values), std::end(values), kSentinel);
        ASSERT_EQ(BlockRead(station, kReadUnit, values), LUM_DONE);
        EXPECT_EQ(std::memcmp(values, reference.data(), sizeof values), 0);
        EXPECT_EQ(EndLum(station), LUM_DONE);
    }
    // The dead device's descriptor went with the reopen or the CloseCom.
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore) << OpenDescriptorList();
    WriteSummary("vanish", "kind=" + std::to_string(kind) + " procedure=" +
                               (kind == kYorkTalk ? "CloseCom+ReOpenCom+WarmStart" : "ReOpenCom+WarmStart") +
                               " ok=" + (::testing::Test::HasFailure() ? "0" : "1"));
}

INSTANTIATE_TEST_SUITE_P(Vanish, VanishingDevice, ::testing::Values(kYorkTalk, kXl),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return param.param == kXl ? std::string("Xl") : std::string("YorkTalk");
                         });

}  // namespace
}  // namespace vorev_reliability
