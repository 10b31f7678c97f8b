// Whole stations: the real library, loaded as a host loads it, over a
// pseudo-terminal against the translator simulator.
#include <gtest/gtest.h>

#include <string>

#include "support/driver_library.h"
#include "support/host_log.h"
#include "support/init_file.h"
#include "support/simulator_process.h"
#include "support/station.h"
#include "support/work_directory.h"
#include "vorev/lum.h"

namespace {

using vorev_test::Driver;
using vorev_test::SimulatorProcess;

constexpr std::int32_t kStation = 7;

// Slots of unit 1's monitor text as the simulator lays it out.
constexpr int kLeavingWaterSlot = 1;
constexpr int kMotorCurrentSlot = 13;
constexpr int kChilledWaterSetpointSlot = 41;
constexpr int kFirstContactSlot = 43;

class StationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(Driver().lumMain, nullptr) << Driver().error;
        ASSERT_TRUE(directory_.Ready());
        station_.number = kStation;
        vorev_test::ClearLog();
    }

    // The file selects the TRANSLATOR XL; without one the station is
    // configured for the YORK TALK comms TRANSLATOR.
    std::int32_t ColdStartFor(const std::string& device, int kind) {
        if (!vorev_test::PrepareInitFile(kStation, kind)) return -1;
        return vorev_test::ColdStart(station_, device);
    }

    std::int32_t Write(std::int32_t point, float value) {
        return vorev_test::SingleWrite(station_, "C1", point, value);
    }

    vorev_test::Station station_;

  private:
    vorev_test::WorkDirectory directory_{"station"};
};

class Station : public StationTest, public ::testing::WithParamInterface<int> {};

TEST_P(Station, CommissioningSession) {
    const int kind = GetParam();
    SimulatorProcess simulator({"--kind", std::to_string(kind)});
    ASSERT_TRUE(simulator.Started());
    ASSERT_LT(simulator.Device().size(), 12u) << simulator.Device();

    ASSERT_EQ(ColdStartFor(simulator.Device(), kind), LUM_DONE);
    EXPECT_NE(station_.context.port, 0u);
    EXPECT_EQ(station_.context.translator, kind);

    float values[LUM_VALUES_PER_BLOCK];
    for (float& v : values) v = -1.0f;
    ASSERT_EQ(vorev_test::BlockRead(station_, 1, values), LUM_DONE);
    EXPECT_EQ(station_.context.loggedOn, 1);
    EXPECT_EQ(station_.context.chillerOpen, kind == 1 ? 1 : 0);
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
    ASSERT_EQ(vorev_test::BlockRead(station_, 1, values), LUM_DONE);
    EXPECT_FLOAT_EQ(values[kChilledWaterSetpointSlot], 45.1f);
    EXPECT_EQ(values[kFirstContactSlot + contact], 0.0f);
    EXPECT_EQ(values[kMotorCurrentSlot], 0.0f);

    EXPECT_EQ(vorev_test::EndLum(station_), LUM_DONE);
    EXPECT_EQ(station_.context.port, 0u);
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

    EXPECT_EQ(ColdStartFor("/dev/nope0", kind), LUM_DEVICE_FAILED);
    EXPECT_EQ(vorev_test::CapturedTexts().back(), "VorEV : Fail to open /dev/nope0");
    ASSERT_EQ(ColdStartFor(first.Device(), kind), LUM_DONE);

    // The device is held exclusively: a second station cannot open it.
    vorev_test::Station other;
    other.number = 8;
    EXPECT_EQ(vorev_test::ColdStart(other, first.Device()), LUM_DEVICE_FAILED);
    EXPECT_EQ(other.context.port, 0u);

    float values[LUM_VALUES_PER_BLOCK] = {};
    ASSERT_EQ(vorev_test::BlockRead(station_, 1, values), LUM_DONE);
    EXPECT_EQ(vorev_test::CloseCom(station_), LUM_DONE);
    EXPECT_EQ(station_.context.port, 0u);
    EXPECT_EQ(vorev_test::BlockRead(station_, 1, values), LUM_DEVICE_FAILED);  // no device: the list reply cannot come
    EXPECT_EQ(vorev_test::ReOpenCom(station_), LUM_DONE);
    EXPECT_NE(station_.context.port, 0u);
    // CloseCom logged the translator off but the station still counts itself
    // logged on: reads fail until a WarmStart makes it log on afresh.
    EXPECT_EQ(vorev_test::BlockRead(station_, 1, values), LUM_DEVICE_FAILED);

    // WarmStart logs off; the next read logs on again.
    EXPECT_EQ(vorev_test::WarmStart(station_), LUM_DONE);
    EXPECT_EQ(station_.context.loggedOn, 0);
    vorev_test::ClearLog();
    ASSERT_EQ(vorev_test::BlockRead(station_, 1, values), LUM_DONE);
    EXPECT_EQ(station_.context.loggedOn, 1);
    EXPECT_EQ(vorev_test::CapturedTexts()[1], "VOREV: YorkInit() Sending Logon and Password...");

    // Moving the station to another device logs off and closes the first.
    EXPECT_EQ(vorev_test::ChangeDevice(station_, second.Device(), 0), LUM_DONE);
    EXPECT_STREQ(station_.context.portSettings.name, second.Device().c_str());
    station_.context.loggedOn = 0;  // the second translator has not seen a logon yet
    ASSERT_EQ(vorev_test::BlockRead(station_, 1, values), LUM_DONE);
    EXPECT_FLOAT_EQ(values[kLeavingWaterSlot], 44.2f);
    EXPECT_EQ(vorev_test::ColdStart(other, first.Device()), LUM_DONE);  // the first device is free again

    EXPECT_EQ(vorev_test::EndLum(other), LUM_DONE);
    EXPECT_EQ(vorev_test::EndLum(station_), LUM_DONE);
}

INSTANTIATE_TEST_SUITE_P(TranslatorKinds, Station, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& kind) {
                             return kind.param == 0 ? std::string("YorkTalk") : std::string("Xl");
                         });

}  // namespace
