// The gateway's configuration file: what it takes, and every refusal naming
// the file, the line and the reason; and how the map encodes a unit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "config.h"
#include "modbus_map.h"

namespace gateway {
namespace {

// Sets every top-level key, plus one station whose unit enables setpoint2 with bounds and
// contact0, so the test below can read each value back.
const char kGood[] = R"(listen = "127.0.0.1:1600"
word_order = "little"
poll_interval = 2.5
[[station]]
number = 4
device = "ttyUSB0"
parity = "even"
stop_bits = 2
timeout_ms = 300
translator = 1
  [[station.unit]]
  unit = 12
  modbus_id = 40
  writes = { setpoint2 = { min = -5, max = 55.5 }, contact0 = true }
)";

TEST(GatewayConfig, TakesEveryKey) {
    GatewayConfig config;
    std::string error;
    // parity "even" comes back as 2. setpoint2 lands in setpoints[1], one below its number, while
    // contact0 lands in contacts[0].
    ASSERT_TRUE(ParseConfig(kGood, "gw.toml", config, error)) << error;
    EXPECT_EQ(config.listenHost, "127.0.0.1");
    EXPECT_EQ(config.listenPort, 1600);
    EXPECT_EQ(config.wordOrder, WordOrder::kLittleEndian);
    EXPECT_DOUBLE_EQ(config.pollSeconds, 2.5);
    ASSERT_EQ(config.stations.size(), 1u);
    const StationConfig& station = config.stations[0];
    EXPECT_EQ(station.number, 4);
    EXPECT_EQ(station.parity, 2);
    EXPECT_EQ(station.stopBits, 2);
    EXPECT_EQ(station.timeoutMs, 300);
    EXPECT_EQ(station.translator, 1);
    ASSERT_EQ(station.units.size(), 1u);
    const UnitConfig& unit = station.units[0];
    EXPECT_EQ(unit.modbusId, 40);
    EXPECT_FALSE(unit.setpoints[0].allowed);
    EXPECT_TRUE(unit.setpoints[1].allowed);
    EXPECT_DOUBLE_EQ(unit.setpoints[1].min, -5.0);
    EXPECT_DOUBLE_EQ(unit.setpoints[1].max, 55.5);
    EXPECT_TRUE(unit.contacts[0]);
    EXPECT_FALSE(unit.contacts[1]);
}

TEST(GatewayConfig, DefaultsWhereTheFileIsSilent) {
    GatewayConfig config;
    std::string error;
    ASSERT_TRUE(
        ParseConfig("[[station]]\nnumber = 1\ndevice = \"ttyS0\"\n[[station.unit]]\nunit = 3\n", "g", config, error))
        << error;
    EXPECT_EQ(config.listenHost, "127.0.0.1");
    EXPECT_EQ(config.listenPort, 1502);
    EXPECT_EQ(config.wordOrder, WordOrder::kBigEndian);
    EXPECT_EQ(config.stations[0].baud, 9600);
    EXPECT_EQ(config.stations[0].units[0].modbusId, 3);
    EXPECT_FALSE(config.stations[0].units[0].setpoints[0].allowed);  // writes are off
}

TEST(GatewayConfig, RefusesWithFileLineAndReason) {
    const std::string station = "[[station]]\nnumber = 1\ndevice = \"ttyS0\"\n";
    const std::string unit = "[[station.unit]]\nunit = 1\n";
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"listen = \"127.0.0.1\"\n" + station + unit, "g.toml:1: listen must be HOST:PORT"},
        {"listen = \"127.0.0.1:70000\"\n" + station + unit, "g.toml:1: listen: the port must be from 1 to 65535"},
        {"word_order = \"middle\"\n" + station + unit, "g.toml:1: word_order must be big or little"},
        {"poll_interval = 0\n" + station + unit, "g.toml:1: poll_interval must be from 0.1 to 86400 seconds"},
        {"colour = 1\n" + station + unit, "g.toml:1: unknown key \"colour\" in the file"},
        {"listen = \n", "g.toml:1: "},
        {"", "g.toml:1: no station: add at least one [[station]]"},
        {station + "baud = \"fast\"\n" + unit, "g.toml:4: baud must be a whole number"},
        {station + "translator = 2\n" + unit, "g.toml:4: translator must be from 0 to 1"},
        {"[[station]]\nnumber = 1\n" + unit, "g.toml:1: a station needs its device"},
        {station, "g.toml:1: a station needs at least one [[station.unit]]"},
        {station + "simulate = true\n" + unit, "g.toml:1: a station has a device or simulate = true, not both"},
        {station + unit + "[[station.unit]]\nunit = 1\n", "g.toml:6: unit 1 twice"},
        {station + "[[station.unit]]\nunit = 10\n", "g.toml:5: unit must be from 1 to 9"},
        {station + unit + "writes = { setpoint3 = { min = 1, max = 2 } }\n",
         "g.toml:6: unknown point \"setpoint3\" in writes"},
        {station + unit + "writes = { setpoint1 = { min = 9, max = 2 } }\n", "g.toml:6: setpoint1: min must not"},
        {station + unit + "writes = { setpoint1 = { min = 1 } }\n", "g.toml:6: setpoint1 needs both min and max"},
        {station + "[[station.unit]]\nunit = 2\nwrites = { contact1 = true }\n",
         "g.toml:6: a YORK TALK comms TRANSLATOR writes to unit 1 only"},
        {station + "translator = 1\n[[station.unit]]\nunit = 2\nwrites = { contact1 = true }\n",
         "g.toml:7: a TRANSLATOR XL has contact0 (the unit on/off) only"},
        {station + unit + "[[station]]\nnumber = 2\ndevice = \"ttyS1\"\n" + unit,
         "g.toml:9: Modbus unit id 1 is taken by another unit"},
    };
    for (const Case& c : cases) {
        GatewayConfig config;
        std::string error;
        EXPECT_FALSE(ParseConfig(c.text, "g.toml", config, error)) << c.text;
        // compare returns 0 only when error begins with all of c.error. A shorter error fails.
        EXPECT_EQ(error.compare(0, c.error.size(), c.error), 0) << "got: " << error << "\nwanted: " << c.error;
    }
}

// 45.5 is 0x42360000 as an IEEE single. Big-endian order puts the high word 0x4236 first.
// Little-endian order puts the low word first, as the 0x12345678 case shows with 0x5678 and then
// 0x1234.
TEST(GatewayMap, FloatsInEitherWordOrder) {
    std::uint16_t words[2];
    PutFloat(45.5f, WordOrder::kBigEndian, words);
    EXPECT_EQ(words[0], 0x4236);
    EXPECT_EQ(words[1], 0x0000);
    EXPECT_EQ(GetFloat(words, WordOrder::kBigEndian), 45.5f);
    PutFloat(-1.25e-3f, WordOrder::kLittleEndian, words);
    EXPECT_EQ(GetFloat(words, WordOrder::kLittleEndian), -1.25e-3f);
    PutUint32(0x12345678u, WordOrder::kLittleEndian, words);
    EXPECT_EQ(words[0], 0x5678);
    EXPECT_EQ(words[1], 0x1234);
}

// Each of the LUM_VALUES_PER_BLOCK values takes two registers starting at 2*slot. A unit that
// never read serves NaN in every slot, status 0, and NaN seconds since a good read, whatever the
// current time (5 s here).
TEST(GatewayMap, NeverReadUnitServesNaNAndItsStatus) {
    const UnitSnapshot unit = EmptySnapshot();
    const auto registers = InputRegisters(unit, WordOrder::kBigEndian, 5'000'000'000);
    for (int slot = 0; slot < LUM_VALUES_PER_BLOCK; ++slot) {
        EXPECT_TRUE(std::isnan(GetFloat(&registers[static_cast<std::size_t>(2 * slot)], WordOrder::kBigEndian)));
    }
    EXPECT_EQ(registers[kStatusCode], 0);
    EXPECT_TRUE(std::isnan(GetFloat(&registers[kSecondsSinceGood], WordOrder::kBigEndian)));
}

// Slot 82 sits at register 164 (2 × 82). Seconds since good is (3.5e9 − 1e9) ns = 2.5 s. 70000
// needs more than 16 bits, so good reads span two registers with the high word first. failedInRow
// fits in a single register.
TEST(GatewayMap, StatusBlockOfAUnitThatRead) {
    UnitSnapshot unit = EmptySnapshot();
    unit.values[82] = 7.5f;
    unit.status = ReadStatus::kLineFailure;
    unit.lastGoodNs = 1'000'000'000;
    unit.goodReads = 70000;
    unit.failedReads = 2;
    unit.failedInRow = 2;
    unit.readSeconds = 0.25f;
    const auto registers = InputRegisters(unit, WordOrder::kBigEndian, 3'500'000'000);
    EXPECT_EQ(GetFloat(&registers[164], WordOrder::kBigEndian), 7.5f);
    EXPECT_EQ(registers[kStatusCode], 2);
    EXPECT_FLOAT_EQ(GetFloat(&registers[kSecondsSinceGood], WordOrder::kBigEndian), 2.5f);
    EXPECT_EQ((registers[kGoodReads] << 16) | registers[kGoodReads + 1], 70000);
    EXPECT_EQ(registers[kFailedReads + 1], 2);
    EXPECT_EQ(GetFloat(&registers[kReadSeconds], WordOrder::kBigEndian), 0.25f);
    EXPECT_EQ(registers[kFailedInRow], 2);
}

}  // namespace
}  // namespace gateway
