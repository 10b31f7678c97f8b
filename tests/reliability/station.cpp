/*
 * Runs the driver library's single entry point as a host would. Driver loads LumMain once. Each
 * Station method fills one command's parameter block and passes it to Run, which wraps it with the
 * station's context block and number. Tag text, point number and the unit field's encoding all
 * follow Kind(), which reads the translator kind from that context block.
 */
#include "station.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#ifndef VOREV_LIBRARY
#error "VOREV_LIBRARY names the driver library"
#endif

namespace vorev_reliability {

LumMainFunction Driver() {
    // A function-local static is initialised only once, even when threads race on the first call.
    // The handle is never closed, so the returned pointer stays valid; a failed dlopen or a
    // missing LumMain gives nullptr.
    static const LumMainFunction lumMain = []() -> LumMainFunction {
        void* library = dlopen(VOREV_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        return reinterpret_cast<LumMainFunction>(dlsym(library, "LumMain"));
    }();
    return lumMain;
}

std::int32_t SetpointPoint(int kind) {
    // 65 goes with the XL's setpoint tag "C065 1" and 9 with "C109"; the reliability test expects
    // the driver's parse of each tag to give these numbers.
    return kind == kXl ? 65 : 9;
}

std::int32_t Station::Run(std::int32_t command, void* params) {
    DriverRequest request{&context, command, number, 0, params};
    return Driver()(&request);
}

std::int32_t Station::ColdStart(const std::string& device, std::int32_t timeoutUnits) {
    ColdStartParams block{};
    // The block starts zero-filled and the name must be shorter than its field, so the copy always
    // leaves a terminating zero; a name that would fill the field gets -1 without reaching the
    // driver.
    if (device.size() >= sizeof block.deviceName) return -1;
    std::memcpy(block.deviceName, device.c_str(), device.size());
    block.usePort = 1;
    block.timeout = timeoutUnits;
    block.baud = 9600;
    block.dataBits = 8;
    return Run(LUM_COLD_START, &block);
}

std::int32_t Station::WarmStart() {
    WarmStartParams block{static_cast<std::uint16_t>(number)};
    return Run(LUM_WARM_START, &block);
}

std::int32_t Station::EndLum() {
    return Run(LUM_END_LUM);
}

std::int32_t Station::CloseCom() {
    return Run(LUM_CLOSE_COM);
}

std::int32_t Station::ReOpenCom() {
    return Run(LUM_REOPEN_COM);
}

std::int32_t Station::ChangeDevice(const std::string& device, std::int32_t timeoutUnits) {
    ChangeLumParams block{};
    if (device.size() >= sizeof block.deviceName) return -1;
    std::memcpy(block.deviceName, device.c_str(), device.size());
    block.timeout = timeoutUnits;
    return Run(LUM_CHANGE_LUM_PARAMS, &block);
}

std::int32_t Station::BlockRead(int unit, float* values) {
    char tag[16];
    BlockReadParams block{};
    if (Kind() == kXl) {
        // An XL tag holds two unit digits and the other kind one: unit 12 gives "M1201" with unit
        // field 12 on an XL, but "M201" with field '0' + 2 = 50 otherwise.
        std::snprintf(tag, sizeof tag, "M%02d01", unit % 100);
        block.unit = unit;
    } else {
        std::snprintf(tag, sizeof tag, "M%d01", unit % 10);
        block.unit = '0' + unit % 10;
    }
    block.tagName = tag;
    block.pointKind = LUM_MONITOR_POINT;
    block.pointNumber = 1;
    block.blockSize = 84;
    block.values = values;
    return Run(LUM_BLOCK_READ, &block);
}

std::int32_t Station::WriteSetpoint(float value) {
    SingleWriteParams block{};
    block.tagName = Kind() == kXl ? "C065 1" : "C109";
    block.pointKind = LUM_CONTROL_POINT;
    block.pointNumber = SetpointPoint(Kind());
    block.values = &value;
    return Run(LUM_SINGLE_WRITE, &block);
}

std::int32_t Station::WriteSwitch(std::int32_t point, float value) {
    SingleWriteParams block{};
    block.tagName = "C101";
    block.pointKind = LUM_CONTROL_POINT;
    block.pointNumber = point;
    block.values = &value;
    return Run(LUM_SINGLE_WRITE, &block);
}

}  // namespace vorev_reliability
