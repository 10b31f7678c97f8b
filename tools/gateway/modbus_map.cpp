/*
 * Turns a unit's snapshot into the register tables a Modbus client reads, and lists the same
 * layout as CSV. PutUint32 splits a 32-bit value into two registers in the configured word order.
 * PutFloat carries a float's IEEE bit pattern through PutUint32, and GetFloat reverses that for
 * incoming writes. InputRegisters lays out the monitor slots and then the status block;
 * HoldingRegisters lays out the setpoints. MapCsv walks every configured unit and writes one row
 * per address, using the constants of modbus_map.h.
 */
#include "modbus_map.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace gateway {

// Values and setpoints start as NaN, so a client can tell "never read" or "never written" apart
// from a real zero.
UnitSnapshot EmptySnapshot() {
    UnitSnapshot unit;
    unit.values.fill(std::numeric_limits<float>::quiet_NaN());
    unit.setpoints.fill(std::numeric_limits<float>::quiet_NaN());
    return unit;
}

// Only the order of the two words changes, not the bytes inside a register. Example: 0x12345678
// gives {0x1234, 0x5678} big-endian and {0x5678, 0x1234} little-endian.
void PutUint32(std::uint32_t value, WordOrder order, std::uint16_t* registers) {
    const auto high = static_cast<std::uint16_t>(value >> 16);
    const auto low = static_cast<std::uint16_t>(value & 0xFFFFu);
    registers[0] = order == WordOrder::kBigEndian ? high : low;
    registers[1] = order == WordOrder::kBigEndian ? low : high;
}

// memcpy copies the bit pattern unchanged. Example: 1.0f is 0x3F800000, so it gives {0x3F80,
// 0x0000} big-endian.
void PutFloat(float value, WordOrder order, std::uint16_t* registers) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutUint32(bits, order, registers);
}

// The inverse of PutFloat for the same word order: PutFloat followed by GetFloat returns the same
// bits.
float GetFloat(const std::uint16_t* registers, WordOrder order) {
    const std::uint32_t high = order == WordOrder::kBigEndian ? registers[0] : registers[1];
    const std::uint32_t low = order == WordOrder::kBigEndian ? registers[1] : registers[0];
    const std::uint32_t bits = (high << 16) | low;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Slot i occupies registers 2i and 2i+1, so slot 82 ends at register 165, just below kStatusCode.
std::array<std::uint16_t, kInputRegisters> InputRegisters(const UnitSnapshot& unit, WordOrder order,
                                                          std::int64_t nowNs) {
    std::array<std::uint16_t, kInputRegisters> registers{};
    for (int slot = 0; slot < LUM_VALUES_PER_BLOCK; ++slot) {
        PutFloat(unit.values[static_cast<std::size_t>(slot)], order, &registers[2 * static_cast<std::size_t>(slot)]);
    }
    registers[kStatusCode] = static_cast<std::uint16_t>(unit.status);
    // NaN until the first good read. Otherwise the steady-clock difference is taken in double and
    // then narrowed: 2,500,000,000 ns gives 2.5 seconds.
    const float since = unit.lastGoodNs == 0 ? std::numeric_limits<float>::quiet_NaN()
                                             : static_cast<float>(static_cast<double>(nowNs - unit.lastGoodNs) / 1e9);
    PutFloat(since, order, &registers[kSecondsSinceGood]);
    PutUint32(unit.goodReads, order, &registers[kGoodReads]);
    PutUint32(unit.failedReads, order, &registers[kFailedReads]);
    PutFloat(unit.readSeconds, order, &registers[kReadSeconds]);
    // One register only, so the count is clamped: 70000 failures in a row reads as 65535.
    registers[kFailedInRow] = static_cast<std::uint16_t>(std::min<std::uint32_t>(unit.failedInRow, 0xFFFFu));
    return registers;
}

std::array<std::uint16_t, kHoldingRegisters> HoldingRegisters(const UnitSnapshot& unit, WordOrder order) {
    std::array<std::uint16_t, kHoldingRegisters> registers{};
    for (int i = 0; i < kSetpoints; ++i) {
        PutFloat(unit.setpoints[static_cast<std::size_t>(i)], order, &registers[2 * static_cast<std::size_t>(i)]);
    }
    return registers;
}

// One row per address of every configured unit, under its Modbus id. The slot column is filled
// only for the monitor slots. The labels say writable or read only according to the
// configuration's write rules.
std::string MapCsv(const GatewayConfig& config) {
    std::string csv = "unit_id,table,address,type,slot,label\n";
    auto row = [&csv](int id, const char* table, int address, const char* type, const std::string& slot,
                      const std::string& label) {
        csv += std::to_string(id) + "," + table + "," + std::to_string(address) + "," + type + "," + slot + "," +
               label + "\n";
    };
    for (const StationConfig& station : config.stations) {
        for (const UnitConfig& unit : station.units) {
            const std::string where =
                " (station " + std::to_string(station.number) + " unit " + std::to_string(unit.unit) + ")";
            for (int slot = 0; slot < LUM_VALUES_PER_BLOCK; ++slot) {
                row(unit.modbusId, "input", 2 * slot, "float32", std::to_string(slot), "monitor slot" + where);
            }
            row(unit.modbusId, "input", kStatusCode, "uint16", "", "status of the last read" + where);
            row(unit.modbusId, "input", kSecondsSinceGood, "float32", "", "seconds since the last good read" + where);
            row(unit.modbusId, "input", kGoodReads, "uint32", "", "good reads" + where);
            row(unit.modbusId, "input", kFailedReads, "uint32", "", "failed reads" + where);
            row(unit.modbusId, "input", kReadSeconds, "float32", "", "duration of the last read in seconds" + where);
            row(unit.modbusId, "input", kFailedInRow, "uint16", "", "failed reads in a row" + where);
            for (int i = 0; i < kSetpoints; ++i) {
                const bool writable = unit.setpoints[static_cast<std::size_t>(i)].allowed;
                row(unit.modbusId, "holding", 2 * i, "float32", "",
                    SetpointName(i) + (writable ? " (writable)" : " (read only)") + where);
            }
            // A TRANSLATOR XL lists coil 0 only, matching the mapping the server builds.
            const int contacts = CoilsOf(station.translator);
            for (int i = 0; i < contacts; ++i) {
                const bool writable = unit.contacts[static_cast<std::size_t>(i)];
                row(unit.modbusId, "coil", i, "bit", "",
                    ContactName(i) + (writable ? " (writable)" : " (read only)") + where);
            }
        }
    }
    return csv;
}

}  // namespace gateway
