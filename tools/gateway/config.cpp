/*
 * Reads a TOML text into a GatewayConfig, checking every value and stopping at the first problem,
 * with the file line where it stood. ParseConfig clears the record and lets toml++ parse the text.
 * ReadRoot then walks the tree: the top-level keys first, then each station through ReadStation,
 * and each of its units through ReadUnit and ReadWrites. Every reader returns false with a Refusal
 * filled in by Fail, and each caller stops at the first false, so only one reason ever reaches the
 * error text. Absent optional keys leave the record's defaults as they are. Station numbers and
 * Modbus ids are checked for uniqueness across the whole file in ReadRoot.
 */
#include "config.h"

#include <fstream>
#include <set>
#include <sstream>

// With exceptions off, toml::parse returns a parse_result that is tested for success, which is how
// ParseConfig reports syntax errors.
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace gateway {
namespace {

// The first failure found. Line stays 0 until something fails, and ParseConfig prints it as
// "NAME:LINE: reason".
struct Refusal {
    int line = 0;
    std::string reason;
};

// The line toml++ recorded where the node begins, so a message points at the offending value
// rather than at its table.
int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

// Throws nothing: every check returns false with the refusal filled in.
bool Fail(Refusal& refusal, const toml::node& node, const std::string& reason) {
    refusal.line = LineOf(node);
    refusal.reason = reason;
    return false;
}

// Refuses the first key of `table` that is not in `known`, pointing at that key's value. `where`
// names the table in the message, e.g. "unknown key "baudrate" in a station".
bool CheckKeys(const toml::table& table, const std::set<std::string>& known, const std::string& where,
               Refusal& refusal) {
    for (const auto& [key, value] : table) {
        if (known.count(std::string(key.str())) == 0) {
            return Fail(refusal, value, "unknown key \"" + std::string(key.str()) + "\" in " + where);
        }
    }
    return true;
}

// An absent key is not an error and leaves `out` alone, so the record's default stands. A present
// value must be a TOML integer within low..high inclusive: 9600.0 is refused as not whole, and
// baud = 100 is refused as "baud must be from 110 to 65535".
bool ReadInt(const toml::table& table, const char* key, long low, long high, long& out, Refusal& refusal) {
    const toml::node* node = table.get(key);
    if (node == nullptr) return true;
    const auto value = node->value<std::int64_t>();
    if (!node->is_integer() || !value) return Fail(refusal, *node, std::string(key) + " must be a whole number");
    if (*value < low || *value > high) {
        return Fail(refusal, *node,
                    std::string(key) + " must be from " + std::to_string(low) + " to " + std::to_string(high));
    }
    out = static_cast<long>(*value);
    return true;
}

// Seeds the long with the current value so an absent key still leaves `out` unchanged. The
// narrowing cast keeps the value, because the long overload has already held it to low..high and
// every range used with this overload fits an int.
bool ReadInt(const toml::table& table, const char* key, long low, long high, int& out, Refusal& refusal) {
    long value = out;
    if (!ReadInt(table, key, low, high, value, refusal)) return false;
    out = static_cast<int>(value);
    return true;
}

// Takes any TOML number, integer or float, as a double, so min = 5 and min = 5.0 read the same.
// Strings and booleans are refused.
bool ReadNumber(const toml::node& node, const std::string& what, double& out, Refusal& refusal) {
    const auto value = node.value<double>();
    if (!(node.is_number()) || !value) return Fail(refusal, node, what + " must be a number");
    out = *value;
    return true;
}

// Absent key: true with `out` untouched. Any non-string value, such as listen = 502, is refused.
bool ReadString(const toml::table& table, const char* key, std::string& out, Refusal& refusal) {
    const toml::node* node = table.get(key);
    if (node == nullptr) return true;
    if (!node->is_string()) return Fail(refusal, *node, std::string(key) + " must be a string");
    out = *node->value<std::string>();
    return true;
}

bool ReadListen(const toml::table& root, GatewayConfig& config, Refusal& refusal) {
    std::string listen;
    if (!ReadString(root, "listen", listen, refusal)) return false;
    if (listen.empty()) return true;
    // Non-null here: ReadString has just returned a non-empty string for this key.
    const toml::node& node = *root.get("listen");
    const std::size_t colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0) return Fail(refusal, node, "listen must be HOST:PORT");
    const std::string port = listen.substr(colon + 1);
    // The length and digit test runs before std::stol, so stol never sees a sign, letters or an
    // overlong number. "host:" (empty port) and "host:70000" are both refused.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stol(port) < 1 || std::stol(port) > 65535) {
        return Fail(refusal, node, "listen: the port must be from 1 to 65535");
    }
    config.listenHost = listen.substr(0, colon);
    config.listenPort = static_cast<int>(std::stol(port));
    return true;
}

// Each key of the writes table names one point. A contact takes a boolean, true meaning Modbus
// clients may write it. A setpoint takes a { min, max } table giving the range clients must keep
// to.
bool ReadWrites(const toml::table& writes, UnitConfig& unit, Refusal& refusal) {
    for (const auto& [key, value] : writes) {
        const std::string name(key.str());
        int setpoint = -1;
        int contact = -1;
        // Compares the key against every generated name, leaving -1 where nothing matches:
        // "setpoint2" gives setpoint 1, "contact0" gives contact 0, and "setpoint3" matches
        // nothing.
        for (int i = 0; i < kSetpoints; ++i) setpoint = name == SetpointName(i) ? i : setpoint;
        for (int i = 0; i < kContacts; ++i) contact = name == ContactName(i) ? i : contact;
        if (contact >= 0) {
            if (!value.is_boolean()) return Fail(refusal, value, name + " must be true or false");
            // A contact set to false stays not writable; only true opens it.
            unit.contacts[static_cast<std::size_t>(contact)] = *value.value<bool>();
            continue;
        }
        if (setpoint < 0) {
            return Fail(refusal, value,
                        "unknown point \"" + name + "\" in writes (setpoint1, setpoint2, contact0 to contact8)");
        }
        const toml::table* range = value.as_table();
        if (range == nullptr) return Fail(refusal, value, name + " must be a table { min = ..., max = ... }");
        if (!CheckKeys(*range, {"min", "max"}, name, refusal)) return false;
        const toml::node* low = range->get("min");
        const toml::node* high = range->get("max");
        if (low == nullptr || high == nullptr) return Fail(refusal, value, name + " needs both min and max");
        WriteRule& rule = unit.setpoints[static_cast<std::size_t>(setpoint)];
        if (!ReadNumber(*low, name + ".min", rule.min, refusal) ||
            !ReadNumber(*high, name + ".max", rule.max, refusal)) {
            return false;
        }
        // Five characters carry a setpoint telegram's value.
        if (!(rule.min <= rule.max) || rule.min <= -10000.0 || rule.max >= 100000.0) {
            return Fail(refusal, value, name + ": min must not exceed max, both within -9999 to 99999");
        }
        // Set only after every check has passed.
        rule.allowed = true;
    }
    return true;
}

// The unit number is required and may go up to 9 on a YORK TALK comms TRANSLATOR (translator 0) or
// 64 on a TRANSLATOR XL. It relies on station.translator being read already, which ReadStation
// does before it reaches the units.
bool ReadUnit(const toml::table& table, const StationConfig& station, UnitConfig& unit, Refusal& refusal) {
    if (!CheckKeys(table, {"unit", "modbus_id", "writes"}, "a unit", refusal)) return false;
    unit.line = LineOf(table);
    const int highestUnit = station.translator == 0 ? 9 : 64;
    if (table.get("unit") == nullptr) return Fail(refusal, table, "a unit needs its unit number (unit = N)");
    if (!ReadInt(table, "unit", 1, highestUnit, unit.unit, refusal)) return false;
    // The Modbus id defaults to the unit number: it is seeded before ReadInt, so an absent
    // modbus_id keeps it.
    unit.modbusId = unit.unit;
    if (!ReadInt(table, "modbus_id", 1, 247, unit.modbusId, refusal)) return false;
    if (const toml::node* writes = table.get("writes")) {
        if (!writes->is_table()) return Fail(refusal, *writes, "writes must be a table");
        if (!ReadWrites(*writes->as_table(), unit, refusal)) return false;
        // `any`: whether the writes table opened at least one point. An empty writes table, or one
        // with only false contacts, does not trip the unit-1 rule below.
        bool any = false;
        for (const WriteRule& rule : unit.setpoints) any = any || rule.allowed;
        for (bool contact : unit.contacts) any = any || contact;
        // The YORK TALK comms TRANSLATOR takes writes for its unit 1 only.
        if (any && station.translator == 0 && unit.unit != 1) {
            return Fail(refusal, *writes, "a YORK TALK comms TRANSLATOR writes to unit 1 only");
        }
        // A TRANSLATOR XL switches a unit on and off with one point: contact0.
        for (int i = 1; i < kContacts && station.translator == 1; ++i) {
            if (unit.contacts[static_cast<std::size_t>(i)]) {
                return Fail(refusal, *writes, "a TRANSLATOR XL has contact0 (the unit on/off) only");
            }
        }
    }
    return true;
}

// Maps the name to its index 0 to 4, which is the driver's parity code kept in StationConfig. An
// absent or empty value keeps 0 (none). The match is case-sensitive, so "Even" is refused.
bool ReadParity(const toml::table& table, StationConfig& station, Refusal& refusal) {
    std::string parity;
    if (!ReadString(table, "parity", parity, refusal)) return false;
    if (parity.empty()) return true;
    const char* names[] = {"none", "odd", "even", "mark", "space"};
    for (int i = 0; i < 5; ++i) {
        if (parity == names[i]) {
            station.parity = i;
            return true;
        }
    }
    return Fail(refusal, *table.get("parity"), "parity must be none, odd, even, mark or space");
}

// Order matters: translator must be read before the units, because ReadUnit takes the unit-number
// limit and the write rules from it. Device and simulate are checked only after both have been
// read.
bool ReadStation(const toml::table& table, StationConfig& station, Refusal& refusal) {
    if (!CheckKeys(table,
                   {"number", "device", "baud", "data_bits", "parity", "stop_bits", "timeout_ms", "translator",
                    "simulate", "simulator_options", "unit"},
                   "a station", refusal)) {
        return false;
    }
    station.line = LineOf(table);
    if (table.get("number") == nullptr) return Fail(refusal, table, "a station needs its number (number = N)");
    if (!ReadInt(table, "number", 1, 99, station.number, refusal) ||
        !ReadString(table, "device", station.device, refusal) ||
        !ReadInt(table, "baud", 110, 65535, station.baud, refusal) ||
        !ReadInt(table, "data_bits", 5, 8, station.dataBits, refusal) || !ReadParity(table, station, refusal) ||
        !ReadInt(table, "timeout_ms", 10, 60000, station.timeoutMs, refusal) ||
        !ReadInt(table, "translator", 0, 1, station.translator, refusal)) {
        return false;
    }
    // The file gives 1 or 2 stop bits; the record holds the driver's code, so 1 becomes 0 and 2
    // stays 2.
    int stopBits = 1;
    if (!ReadInt(table, "stop_bits", 1, 2, stopBits, refusal)) return false;
    station.stopBits = stopBits == 2 ? 2 : 0;
    if (const toml::node* simulate = table.get("simulate")) {
        if (!simulate->is_boolean()) return Fail(refusal, *simulate, "simulate must be true or false");
        station.simulate = *simulate->value<bool>();
    }
    if (const toml::node* options = table.get("simulator_options")) {
        const toml::array* list = options->as_array();
        if (list == nullptr) return Fail(refusal, *options, "simulator_options must be a list of strings");
        for (const toml::node& option : *list) {
            if (!option.is_string()) return Fail(refusal, option, "simulator_options must be a list of strings");
            station.simulatorOptions.push_back(*option.value<std::string>());
        }
    }
    // Exactly one of device and simulate = true: neither is refused here, and both are refused on
    // the next check.
    if (station.device.empty() && !station.simulate) return Fail(refusal, table, "a station needs its device");
    if (!station.device.empty() && station.simulate) {
        return Fail(refusal, table, "a station has a device or simulate = true, not both");
    }
    const toml::node* units = table.get("unit");
    const toml::array* list = units != nullptr ? units->as_array() : nullptr;
    // "unit" must be the [[station.unit]] array with at least one entry. A single [station.unit]
    // table is not an array and is refused the same way.
    if (list == nullptr || list->empty()) return Fail(refusal, table, "a station needs at least one [[station.unit]]");
    for (const toml::node& node : *list) {
        if (!node.is_table()) return Fail(refusal, node, "a unit must be a table");
        UnitConfig unit;
        if (!ReadUnit(*node.as_table(), station, unit, refusal)) return false;
        // Unit numbers must be unique within a station; the refusal points at the second
        // occurrence.
        for (const UnitConfig& other : station.units) {
            if (other.unit == unit.unit) return Fail(refusal, node, "unit " + std::to_string(unit.unit) + " twice");
        }
        station.units.push_back(unit);
    }
    return true;
}

// Checks the top-level keys, then listen, init_dir and library, then word_order and poll_interval,
// and only then the stations.
bool ReadRoot(const toml::table& root, GatewayConfig& config, Refusal& refusal) {
    if (!CheckKeys(root, {"listen", "word_order", "poll_interval", "init_dir", "library", "station"}, "the file",
                   refusal) ||
        !ReadListen(root, config, refusal) || !ReadString(root, "init_dir", config.initDir, refusal) ||
        !ReadString(root, "library", config.library, refusal)) {
        return false;
    }
    std::string order;
    if (!ReadString(root, "word_order", order, refusal)) return false;
    // Absent or "big" keeps the big-endian default; any other text is refused.
    if (order == "little") {
        config.wordOrder = WordOrder::kLittleEndian;
    } else if (!order.empty() && order != "big") {
        return Fail(refusal, *root.get("word_order"), "word_order must be big or little");
    }
    if (const toml::node* interval = root.get("poll_interval")) {
        if (!ReadNumber(*interval, "poll_interval", config.pollSeconds, refusal)) return false;
        // The !(a && b) form also refuses a nan. Bounds are inclusive, so 0.1 and 86400 pass.
        if (!(config.pollSeconds >= 0.1 && config.pollSeconds <= 86400.0)) {
            return Fail(refusal, *interval, "poll_interval must be from 0.1 to 86400 seconds");
        }
    }
    const toml::node* stations = root.get("station");
    const toml::array* list = stations != nullptr ? stations->as_array() : nullptr;
    if (list == nullptr || list->empty()) {
        refusal.line = 1;
        refusal.reason = "no station: add at least one [[station]]";
        return false;
    }
    // `numbers` keeps station numbers unique across the file. `ids` keeps Modbus ids unique across
    // all stations, since the server routes a request by its unit id alone.
    std::set<int> numbers;
    std::set<int> ids;
    for (const toml::node& node : *list) {
        if (!node.is_table()) return Fail(refusal, node, "a station must be a table");
        StationConfig station;
        if (!ReadStation(*node.as_table(), station, refusal)) return false;
        if (!numbers.insert(station.number).second) {
            return Fail(refusal, node, "station " + std::to_string(station.number) + " twice");
        }
        for (const UnitConfig& unit : station.units) {
            // Points at the unit's own line, recorded by ReadUnit, since only the station node is
            // at hand here.
            if (!ids.insert(unit.modbusId).second) {
                refusal.line = unit.line;
                refusal.reason = "Modbus unit id " + std::to_string(unit.modbusId) +
                                 " is taken by another unit (give modbus_id = N)";
                return false;
            }
        }
        config.stations.push_back(station);
    }
    return true;
}

}  // namespace

// The 0-based index becomes a 1-based name: index 0 gives "setpoint1".
std::string SetpointName(int index) { return "setpoint" + std::to_string(index + 1); }
// Contacts keep their index: 0 gives "contact0".
std::string ContactName(int index) { return "contact" + std::to_string(index); }

// The record is reset first, so nothing from an earlier call survives. On failure it holds
// whatever was read before the refusal. Syntax errors and check failures both come out as
// "NAME:LINE: reason".
bool ParseConfig(const std::string& text, const std::string& name, GatewayConfig& config, std::string& error) {
    config = GatewayConfig{};
    config.file = name;
    toml::parse_result parsed = toml::parse(text, name);
    if (!parsed) {
        const toml::parse_error& failure = parsed.error();
        error = name + ":" + std::to_string(failure.source().begin.line) + ": " + std::string(failure.description());
        return false;
    }
    Refusal refusal;
    if (!ReadRoot(parsed.table(), config, refusal)) {
        error = name + ":" + std::to_string(refusal.line) + ": " + refusal.reason;
        return false;
    }
    return true;
}

// Reads the whole file in binary mode, without newline translation, and passes the path on as the
// name used in messages.
bool LoadConfig(const std::string& path, GatewayConfig& config, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseConfig(text.str(), path, config, error);
}

}  // namespace gateway
