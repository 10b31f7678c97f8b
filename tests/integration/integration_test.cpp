// Whole stations: the real library, loaded as a host loads it, over a
// pseudo-terminal against the translator simulator.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "simulator_process.h"
#include "support/log_capture.h"
#include "vorev/lum.h"

namespace {

using vorev_test::SimulatorProcess;
using LumMainFunction = std::int32_t (*)(DriverRequest*);

constexpr std::int32_t kStation = 7;

// Slots of unit 1's monitor text as the simulator lays it out.
constexpr int kLeavingWaterSlot = 1;
constexpr int kMotorCurrentSlot = 13;
constexpr int kChilledWaterSetpointSlot = 41;
constexpr int kFirstContactSlot = 43;

LumMainFunction LoadDriver() {
    static void* library = dlopen(VOREV_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    return reinterpret_cast<LumMainFunction>(dlsym(library, "LumMain"));
}

class StationTest : public ::testing::Test {
protected:
    void SetUp() override {
        lumMain_ = LoadDriver();
        ASSERT_NE(lumMain_, nullptr) << dlerror();
        char pattern[] = "/tmp/vorev-station-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        std::memset(&context_, 0, sizeof context_);
        vorev_test::ClearLog();
    }
    void TearDown() override {
        ASSERT_EQ(chdir(previous_), 0);
        std::remove((dir_ + "/vorEV07.int").c_str());
        rmdir(dir_.c_str());
    }

    std::int32_t Run(std::int32_t command, void* params = nullptr) {
        DriverRequest request{&context_, command, kStation, 0, params};
        return lumMain_(&request);
    }

    std::int32_t ColdStart(const std::string& device, int kind) {
        if (kind == 1) {
            std::FILE* file = std::fopen("vorEV07.int", "w");
            std::fputs("Plc Address = 1\n", file);
            std::fclose(file);
        }
        ColdStartParams block{};
        if (device.size() >= sizeof block.deviceName) return -1;
        std::memcpy(block.deviceName, device.c_str(), device.size());
        block.usePort = 1;
        block.timeout = 50;  // 500 ms
        block.baud = 9600;
        block.dataBits = 8;
        return Run(LUM_COLD_START, &block);
    }

    std::int32_t Read(float (&values)[LUM_VALUES_PER_BLOCK], int kind) {
        BlockReadParams block{};
        block.tagName = kind == 0 ? "M101" : "M0101";
        block.unit = kind == 0 ? '1' : 1;
        block.pointKind = LUM_MONITOR_POINT;
        block.pointNumber = 1;
        block.blockSize = 84;
        block.values = values;
        return Run(LUM_BLOCK_READ, &block);
    }

    std::int32_t Write(std::int32_t point, float value) {
        SingleWriteParams block{};
        block.tagName = "C1";
        block.pointKind = LUM_CONTROL_POINT;
        block.pointNumber = point;
        block.values = &value;
        return Run(LUM_SINGLE_WRITE, &block);
    }

    StationContext context_;

private:
    LumMainFunction lumMain_ = nullptr;
    std::string dir_;
    char previous_[4096] = {};
};

class Station : public StationTest, public ::testing::WithParamInterface<int> {};

TEST_P(Station, CommissioningSession) {
    const int kind = GetParam();
    SimulatorProcess simulator({"--kind", std::to_string(kind)});
    ASSERT_TRUE(simulator.Started());
    ASSERT_LT(simulator.Device().size(), 12u) << simulator.Device();

    ASSERT_EQ(ColdStart(simulator.Device(), kind), LUM_DONE);
    EXPECT_NE(context_.port, 0u);
    EXPECT_EQ(context_.translator, kind);

    float values[LUM_VALUES_PER_BLOCK];
    for (float& v : values) v = -1.0f;
    ASSERT_EQ(Read(values, kind), LUM_DONE);
    EXPECT_EQ(context_.loggedOn, 1);
    EXPECT_EQ(context_.chillerOpen, kind == 1 ? 1 : 0);
    EXPECT_FLOAT_EQ(values[kLeavingWaterSlot], 44.2f);
    EXPECT_FLOAT_EQ(values[kChilledWaterSetpointSlot], 44.0f);
    EXPECT_FLOAT_EQ(values[kMotorCurrentSlot], 70.0f);
    EXPECT_EQ(values[0], -1.0f);  // the MONITOR UNIT line carries no value

    // A setpoint written shows in the next read, as the operator asked for it.
    const std::int32_t setpoint = kind == 0 ? 9 : 65;
    ASSERT_EQ(Write(setpoint, 45.1f), LUM_DONE);
    // Contact 1 starts and stops the unit (an XL switch telegram always names it).
    const std::int32_t contact = 1;
    ASSERT_EQ(Write(contact, 0.0f), LUM_DONE);
    ASSERT_EQ(Read(values, kind), LUM_DONE);
    EXPECT_FLOAT_EQ(values[kChilledWaterSetpointSlot], 45.1f);
    EXPECT_EQ(values[kFirstContactSlot + contact], 0.0f);
    EXPECT_EQ(values[kMotorCurrentSlot], 0.0f);

    EXPECT_EQ(Run(LUM_END_LUM), LUM_DONE);
    EXPECT_EQ(context_.port, 0u);
    for (const auto& entry : vorev_test::CapturedLog()) {
        EXPECT_EQ(entry.text.find("rc 2"), std::string::npos) << entry.text;
        EXPECT_EQ(entry.text.find("failed"), std::string::npos) << entry.text;
    }
}

TEST_F(StationTest, DeviceLifecycle) {
    const int kind = 0;
    SimulatorProcess first({"--kind", "0"});
    SimulatorProcess second({"--kind", "0"});
    ASSERT_TRUE(first.Started() && second.Started());

    EXPECT_EQ(ColdStart("/dev/nope0", kind), LUM_DEVICE_FAILED);
    EXPECT_EQ(vorev_test::CapturedTexts().back(), "VorEV : Fail to open /dev/nope0");
    ASSERT_EQ(ColdStart(first.Device(), kind), LUM_DONE);

    // The device is held exclusively: a second station cannot open it.
    StationContext other{};
    ColdStartParams block{};
    std::memcpy(block.deviceName, first.Device().c_str(), first.Device().size());
    block.usePort = 1;
    block.timeout = 50;
    block.baud = 9600;
    block.dataBits = 8;
    DriverRequest otherStart{&other, LUM_COLD_START, 8, 0, &block};
    EXPECT_EQ(LoadDriver()(&otherStart), LUM_DEVICE_FAILED);
    EXPECT_EQ(other.port, 0u);

    float values[LUM_VALUES_PER_BLOCK] = {};
    ASSERT_EQ(Read(values, kind), LUM_DONE);
    EXPECT_EQ(Run(LUM_CLOSE_COM), LUM_DONE);
    EXPECT_EQ(context_.port, 0u);
    EXPECT_EQ(Read(values, kind), LUM_DEVICE_FAILED);  // no device: the list reply cannot come
    EXPECT_EQ(Run(LUM_REOPEN_COM), LUM_DONE);
    EXPECT_NE(context_.port, 0u);
    // CloseCom logged the translator off but the station still counts itself
    // logged on: reads fail until a WarmStart makes it log on afresh.
    EXPECT_EQ(Read(values, kind), LUM_DEVICE_FAILED);

    // WarmStart logs off; the next read logs on again.
    WarmStartParams warm{kStation};
    EXPECT_EQ(Run(LUM_WARM_START, &warm), LUM_DONE);
    EXPECT_EQ(context_.loggedOn, 0);
    vorev_test::ClearLog();
    ASSERT_EQ(Read(values, kind), LUM_DONE);
    EXPECT_EQ(context_.loggedOn, 1);
    EXPECT_EQ(vorev_test::CapturedTexts()[1], "VOREV: YorkInit() Sending Logon and Password...");

    // Moving the station to another device logs off and closes the first.
    ChangeLumParams change{};
    std::memcpy(change.deviceName, second.Device().c_str(), second.Device().size());
    EXPECT_EQ(Run(LUM_CHANGE_LUM_PARAMS, &change), LUM_DONE);
    EXPECT_STREQ(context_.portSettings.name, second.Device().c_str());
    context_.loggedOn = 0;  // the second translator has not seen a logon yet
    ASSERT_EQ(Read(values, kind), LUM_DONE);
    EXPECT_FLOAT_EQ(values[kLeavingWaterSlot], 44.2f);
    EXPECT_EQ(LoadDriver()(&otherStart), LUM_DONE);  // the first device is free again

    DriverRequest otherEnd{&other, LUM_END_LUM, 8, 0, nullptr};
    EXPECT_EQ(LoadDriver()(&otherEnd), LUM_DONE);
    EXPECT_EQ(Run(LUM_END_LUM), LUM_DONE);
}

INSTANTIATE_TEST_SUITE_P(TranslatorKinds, Station, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& kind) {
                             return kind.param == 0 ? std::string("YorkTalk") : std::string("Xl");
                         });

}  // namespace
