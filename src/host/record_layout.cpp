// Compile-time proof of the host's record layouts. On a 32-bit target every
// offset is the host's own; on x86_64 the same declarations give LP64.
#include <cstddef>

#include "vorev/lum.h"

namespace {

// Pointer size is the only target difference these checks allow for, and it picks the column
// Offset uses.
constexpr bool kIs32Bit = sizeof(void*) == 4;

// For example, Offset<16, 24>() is 16 on a 32-bit target and 24 on LP64.
template <std::size_t Off32, std::size_t Off64>
constexpr std::size_t Offset() {
    return kIs32Bit ? Off32 : Off64;
}

// Offset knows only two columns, so any other pointer size is stopped here rather than checked
// against wrong numbers.
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "32-bit or LP64 targets only");
static_assert(sizeof(float) == 4, "values are IEEE 754 single precision");

// A 12-byte name is followed by five 2-byte fields with no padding. For example, handshake sits at
// 12 + 4 × 2 = 20, and the size is 22.
static_assert(sizeof(PortSettings) == 22, "PortSettings");
static_assert(offsetof(PortSettings, name) == 0 && offsetof(PortSettings, baud) == 12 &&
                  offsetof(PortSettings, dataBits) == 14 && offsetof(PortSettings, stopBits) == 16 &&
                  offsetof(PortSettings, parity) == 18 && offsetof(PortSettings, handshake) == 20,
              "PortSettings members");

// The context has no pointers: one layout on both targets.
static_assert(sizeof(StationContext) == LUM_CONTEXT_SIZE, "StationContext is 3060 bytes");
static_assert(offsetof(StationContext, timeout) == 0, "timeout");
static_assert(offsetof(StationContext, portInUse) == 4, "portInUse");
// The handle is pinned to 4 bytes, so the context keeps its one layout on LP64.
static_assert(offsetof(StationContext, port) == 8 && sizeof(StationContext::port) == 4, "port");
static_assert(offsetof(StationContext, portSettings) == 12, "portSettings");
// Here 12 + 22 = 34, so loggedOn follows portSettings directly. With rx at 35, loggedOn is a
// single byte.
static_assert(offsetof(StationContext, loggedOn) == 34, "loggedOn");
static_assert(offsetof(StationContext, rx) == 35, "rx");
static_assert(offsetof(StationContext, translator) == 3036, "translator");
static_assert(offsetof(StationContext, command) == 3040, "command");
// chillerOpen sits 4 bytes before the 3060-byte end.
static_assert(offsetof(StationContext, chillerOpen) == 3056, "chillerOpen");

// On LP64 the leading context pointer is 8 bytes wide, which moves command from 4 to 8.
static_assert(sizeof(DriverRequest) == Offset<20, 32>(), "DriverRequest");
static_assert(offsetof(DriverRequest, context) == 0, "context");
static_assert(offsetof(DriverRequest, command) == Offset<4, 8>(), "command");
static_assert(offsetof(DriverRequest, station) == Offset<8, 12>(), "station");
static_assert(offsetof(DriverRequest, reserved) == Offset<12, 16>(), "reserved");
static_assert(offsetof(DriverRequest, params) == Offset<16, 24>(), "params");

// On LP64 the two pointers at the front push contextSize from 12 to 24. From there on every field
// sits 12 bytes later, and the size goes from 32 to 48.
static_assert(sizeof(DriverInfo) == Offset<32, 48>(), "DriverInfo");
static_assert(offsetof(DriverInfo, hostWord80) == 0, "80");
static_assert(offsetof(DriverInfo, equipmentName) == Offset<4, 8>(), "name");
static_assert(offsetof(DriverInfo, banner) == Offset<8, 16>(), "banner");
static_assert(offsetof(DriverInfo, contextSize) == Offset<12, 24>(), "3060");
static_assert(offsetof(DriverInfo, hostWord4) == Offset<16, 28>(), "4");
static_assert(offsetof(DriverInfo, defaultBaud) == Offset<20, 32>(), "baud");
// The default line settings are 2-byte fields packed back to back, at 20, 22, 24 and 26 on a
// 32-bit target.
static_assert(offsetof(DriverInfo, defaultDataBits) == Offset<22, 34>(), "data bits");
static_assert(offsetof(DriverInfo, defaultStopBits) == Offset<24, 36>(), "stop bits");
static_assert(offsetof(DriverInfo, defaultParity) == Offset<26, 38>(), "parity");
static_assert(offsetof(DriverInfo, hostWord1) == Offset<28, 40>(), "1");

// The parameter blocks hold no pointers, so a single set of numbers covers both targets.
static_assert(offsetof(ColdStartParams, deviceName) == 0 && offsetof(ColdStartParams, usePort) == 12 &&
                  offsetof(ColdStartParams, timeout) == 16 && offsetof(ColdStartParams, baud) == 20 &&
                  offsetof(ColdStartParams, dataBits) == 22 && offsetof(ColdStartParams, stopBits) == 24 &&
                  offsetof(ColdStartParams, parity) == 26 && sizeof(ColdStartParams) == 28,
              "ColdStart block");
// The WarmStart block is only a 2-byte station number.
static_assert(offsetof(WarmStartParams, station) == 0 && sizeof(WarmStartParams) == 2, "WarmStart block");
static_assert(offsetof(ChangeLumParams, deviceName) == 0 && offsetof(ChangeLumParams, timeout) == 12 &&
                  offsetof(ChangeLumParams, baud) == 16 && offsetof(ChangeLumParams, dataBits) == 18 &&
                  offsetof(ChangeLumParams, stopBits) == 20 && offsetof(ChangeLumParams, parity) == 22 &&
                  sizeof(ChangeLumParams) == 24,
              "ChangeLumParams block");

// Only address is pointer-sized, so every later offset is 4 larger on LP64. The size goes from 36
// to 40.
static_assert(sizeof(ParseParams) == Offset<36, 40>(), "ParseParams");
static_assert(offsetof(ParseParams, address) == 0, "address");
static_assert(offsetof(ParseParams, hostWord1) == Offset<4, 8>(), "host word");
static_assert(offsetof(ParseParams, hostWord2) == Offset<8, 12>(), "host word");
static_assert(offsetof(ParseParams, count) == Offset<12, 16>(), "count");
static_assert(offsetof(ParseParams, unit) == Offset<16, 20>(), "unit");
static_assert(offsetof(ParseParams, pointKind) == Offset<20, 24>(), "pointKind");
static_assert(offsetof(ParseParams, pointNumber) == Offset<24, 28>(), "pointNumber");
static_assert(offsetof(ParseParams, always255) == Offset<28, 32>(), "255");
static_assert(offsetof(ParseParams, always32) == Offset<32, 36>(), "32");

// tagName and values are the two pointer-sized members. 44 − 40 gives 4 bytes for values on a
// 32-bit target, and 56 − 48 gives 8 on LP64.
static_assert(sizeof(BlockReadParams) == Offset<44, 56>(), "BlockReadParams");
static_assert(offsetof(BlockReadParams, tagName) == 0, "tagName");
static_assert(offsetof(BlockReadParams, unread1) == Offset<4, 8>(), "unread word");
static_assert(offsetof(BlockReadParams, unit) == Offset<8, 12>(), "unit");
static_assert(offsetof(BlockReadParams, pointKind) == Offset<12, 16>(), "pointKind");
static_assert(offsetof(BlockReadParams, pointNumber) == Offset<16, 20>(), "pointNumber");
static_assert(offsetof(BlockReadParams, unread2) == Offset<20, 24>(), "unread word");
static_assert(offsetof(BlockReadParams, unread4) == Offset<28, 32>(), "unread word");
// blockSize at 32 on a 32-bit target shows that 4 bytes follow unread4, which starts at 28.
static_assert(offsetof(BlockReadParams, blockSize) == Offset<32, 36>(), "blockSize");
static_assert(offsetof(BlockReadParams, unread5) == Offset<36, 40>(), "unread word");
static_assert(offsetof(BlockReadParams, values) == Offset<40, 48>(), "values");

}  // namespace
