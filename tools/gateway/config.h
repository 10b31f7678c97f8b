// The gateway's configuration file, read into plain records: the Modbus
// side, and each station with its line, its units and the writes allowed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gateway {

constexpr int kSetpoints = 2;
constexpr int kContacts = 9;  // contacts 0-8

// A point a Modbus client may write, with the range it must keep to.
struct WriteRule {
    bool allowed = false;
    double min = 0.0;
    double max = 0.0;
};

struct UnitConfig {
    int unit = 0;      // the chiller unit on the station's translator
    int modbusId = 0;  // the Modbus unit id it answers to
    std::array<WriteRule, kSetpoints> setpoints{};
    std::array<bool, kContacts> contacts{};
    int line = 0;  // where it stands in the file
};

struct StationConfig {
    int number = 0;
    std::string device;  // empty when `simulate` brings one
    int baud = 9600;
    int dataBits = 8;
    int parity = 0;    // driver code: 0 none, 1 odd, 2 even, 3 mark, 4 space
    int stopBits = 0;  // driver code: 0 one, 2 two
    long timeoutMs = 1000;
    int translator = 0;     // 0 YORK TALK comms TRANSLATOR, 1 TRANSLATOR XL
    bool simulate = false;  // start translator-sim of this kind for the station
    std::vector<std::string> simulatorOptions;
    std::vector<UnitConfig> units;
    int line = 0;
};

enum class WordOrder { kBigEndian, kLittleEndian };

struct GatewayConfig {
    std::string file;
    std::string listenHost = "127.0.0.1";
    int listenPort = 1502;
    WordOrder wordOrder = WordOrder::kBigEndian;
    double pollSeconds = 10.0;
    std::string initDir;  // where the stations' init files live; empty: the working directory
    std::string library;  // empty: the driver beside the program, else the installed one
    std::vector<StationConfig> stations;
};

// Reads and checks the file. False with `error` as "FILE:LINE: reason".
bool LoadConfig(const std::string& path, GatewayConfig& config, std::string& error);
// The same from text, `name` standing for the file in messages.
bool ParseConfig(const std::string& text, const std::string& name, GatewayConfig& config, std::string& error);

// "setpoint1", "contact3": the names the file and the log use.
std::string SetpointName(int index);
std::string ContactName(int index);

}  // namespace gateway
