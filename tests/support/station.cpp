/*
 * Builds the parameter blocks a host sends for a station and hands each one to the driver as a
 * DriverRequest that carries the station's context and number. SendCommand chooses the route: the
 * station's own call when it is set, otherwise the loaded driver's LumMain, and -1 when neither
 * exists. The helpers that take a device name refuse any name that leaves no room for the
 * terminating zero, so a refused call sends nothing.
 */
#include "support/station.h"

#include <cstdio>
#include <cstring>

#include "support/driver_library.h"

namespace vorev_test {

std::int32_t SendCommand(Station& station, std::int32_t command, void* params) {
    DriverRequest request{&station.context, command, station.number, 0, params};
    if (station.call != nullptr) return station.call(request);
    const LumMainFunction lumMain = Driver().lumMain;
    return lumMain != nullptr ? lumMain(&request) : -1;
}

std::int32_t ColdStart(Station& station, const std::string& device, std::int32_t timeoutUnits, std::uint16_t baud) {
    ColdStartParams block{};
    // The block is zero-filled, so copying only the name's bytes leaves its terminator in place. A
    // name exactly as long as the field is refused.
    if (device.size() >= sizeof block.deviceName) return -1;
    std::memcpy(block.deviceName, device.c_str(), device.size());
    block.usePort = 1;
    block.timeout = timeoutUnits;
    block.baud = baud;
    block.dataBits = 8;
    return SendCommand(station, LUM_COLD_START, &block);
}

std::int32_t WarmStart(Station& station) {
    WarmStartParams block{static_cast<std::uint16_t>(station.number)};
    return SendCommand(station, LUM_WARM_START, &block);
}

std::int32_t EndLum(Station& station) { return SendCommand(station, LUM_END_LUM); }

std::int32_t CloseCom(Station& station) { return SendCommand(station, LUM_CLOSE_COM); }

std::int32_t ReOpenCom(Station& station) { return SendCommand(station, LUM_REOPEN_COM); }

std::int32_t ChangeDevice(Station& station, const std::string& device, std::int32_t timeoutUnits) {
    ChangeLumParams block{};
    if (device.size() >= sizeof block.deviceName) return -1;
    std::memcpy(block.deviceName, device.c_str(), device.size());
    block.timeout = timeoutUnits;
    return SendCommand(station, LUM_CHANGE_LUM_PARAMS, &block);
}

std::int32_t BlockRead(Station& station, int unit, float* values) {
    char tag[16];
    BlockReadParams block{};
    // Unit 12 on an XL gives tag "M1201" and unit field 12. Unit 3 on a YORK TALK translator gives
    // "M301" and unit field '3' as a character code. Units of 10 or more wrap there: unit 12 gives
    // "M201".
    if (station.context.translator == kXl) {
        std::snprintf(tag, sizeof tag, "M%02d01", unit % 100);
        block.unit = unit;
    } else {
        std::snprintf(tag, sizeof tag, "M%d01", unit % 10);
        block.unit = '0' + unit % 10;
    }
    // tag is a local buffer, so the block points at it only for the duration of this call.
    block.tagName = tag;
    block.pointKind = LUM_MONITOR_POINT;
    block.pointNumber = 1;
    block.blockSize = 84;
    block.values = values;
    return SendCommand(station, LUM_BLOCK_READ, &block);
}

std::int32_t SingleWrite(Station& station, const char* tagName, std::int32_t point, float value) {
    SingleWriteParams block{};
    block.tagName = tagName;
    block.pointKind = LUM_CONTROL_POINT;
    block.pointNumber = point;
    // The driver gets the address of the local copy of value, valid only while the call runs.
    block.values = &value;
    return SendCommand(station, LUM_SINGLE_WRITE, &block);
}

std::int32_t SetpointPoint(int kind) { return kind == kXl ? 65 : 9; }

// An XL names its first setpoint "C065 1" at point 65, and other kinds name it "C109" at point 9,
// so the tag and the point always match the station's kind.
std::int32_t WriteSetpoint(Station& station, float value) {
    const int kind = station.context.translator;
    return SingleWrite(station, kind == kXl ? "C065 1" : "C109", SetpointPoint(kind), value);
}

std::int32_t WriteSwitch(Station& station, std::int32_t point, float value) {
    return SingleWrite(station, "C101", point, value);
}

}  // namespace vorev_test
