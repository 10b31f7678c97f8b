// The Modbus map of one chiller unit: where each value stands and how it is
// encoded. Input registers 0-165: the 83 slots as 32-bit floats, two
// registers each; 166-175: the status block. Holding registers 0-3:
// setpoints 1 and 2 as floats. Coils 0-8: contacts 0-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config.h"
#include "vorev/lum.h"

namespace gateway {

constexpr int kSlotRegisters = 2 * LUM_VALUES_PER_BLOCK;  // 166
constexpr int kStatusCode = kSlotRegisters;               // 166
constexpr int kSecondsSinceGood = kStatusCode + 1;        // 167-168, float
constexpr int kGoodReads = kStatusCode + 3;               // 169-170, uint32
constexpr int kFailedReads = kStatusCode + 5;             // 171-172, uint32
constexpr int kReadSeconds = kStatusCode + 7;             // 173-174, float
constexpr int kFailedInRow = kStatusCode + 9;             // 175
constexpr int kInputRegisters = kStatusCode + 10;         // 176
constexpr int kHoldingRegisters = 2 * kSetpoints;         // 4
constexpr int kCoils = kContacts;                         // 9

// Coils a unit has: a TRANSLATOR XL switches only the unit itself (coil 0).
constexpr int CoilsOf(int translator) { return translator == 1 ? 1 : kCoils; }

// Status code of a unit's last read.
enum class ReadStatus : std::uint16_t {
    kNeverRead = 0,
    kOk = 1,
    kLineFailure = 2,  // the translator did not answer as it should: values are the last good ones
    kRefused = 3,      // the driver refused the read
    kNoDevice = 4,     // the device cannot be opened
    kMoved = 5,        // the monitor lines stood in other slots: values are the last good ones
};

// What a unit's last reads gave, copied whole under the station's lock.
struct UnitSnapshot {
    std::array<float, LUM_VALUES_PER_BLOCK> values{};  // NaN: never got a value
    ReadStatus status = ReadStatus::kNeverRead;
    std::int64_t lastGoodNs = 0;  // steady clock; 0: never
    std::uint32_t goodReads = 0;
    std::uint32_t failedReads = 0;
    std::uint32_t failedInRow = 0;
    float readSeconds = 0.0f;
    std::array<float, kSetpoints> setpoints{};  // as last written through the gateway; NaN before
    std::array<bool, kContacts> contacts{};
};

UnitSnapshot EmptySnapshot();

// The two registers of `value`, in the configured word order.
void PutFloat(float value, WordOrder order, std::uint16_t* registers);
float GetFloat(const std::uint16_t* registers, WordOrder order);
void PutUint32(std::uint32_t value, WordOrder order, std::uint16_t* registers);

// The input registers of a unit, `nowNs` on the steady clock.
std::array<std::uint16_t, kInputRegisters> InputRegisters(const UnitSnapshot& unit, WordOrder order,
                                                          std::int64_t nowNs);
std::array<std::uint16_t, kHoldingRegisters> HoldingRegisters(const UnitSnapshot& unit, WordOrder order);

// The whole map as CSV: unit id, table, address, type, slot, label.
std::string MapCsv(const GatewayConfig& config);

}  // namespace gateway
