// A station as a host keeps it: the zero-filled context it hands the driver
// with every request, and the station number that names the init file; and
// the commands a host sends for it through LumMain.
#pragma once

#include <cstdint>
#include <string>

#include "vorev/lum.h"

namespace vorev_test {

constexpr int kYorkTalk = 0;
constexpr int kXl = 1;

// How a request reaches LumMain; the Wine host passes it through a call that
// checks the stack.
using LumCall = std::int32_t (*)(DriverRequest& request);

struct Station {
    StationContext context{};
    std::int32_t number = 1;
    LumCall call = nullptr;  // nullptr: Driver()'s LumMain
};

// One request; -1 when no driver is loaded.
std::int32_t SendCommand(Station& station, std::int32_t command, void* params = nullptr);

// On a device, 8 data bits, read time-out in 10 ms units; -1 (nothing sent)
// when the device name does not fit.
std::int32_t ColdStart(Station& station, const std::string& device, std::int32_t timeoutUnits = 50,
                       std::uint16_t baud = 9600);
std::int32_t WarmStart(Station& station);
std::int32_t EndLum(Station& station);
std::int32_t CloseCom(Station& station);
std::int32_t ReOpenCom(Station& station);
// Moves the station to another device; the line settings stay.
std::int32_t ChangeDevice(Station& station, const std::string& device, std::int32_t timeoutUnits);

// The monitor block of `unit`, tag and unit field as the tag parse of the
// station's translator kind gives them: M101 and the digit's character code
// on a YORK TALK comms TRANSLATOR, M0101 and the number on a TRANSLATOR XL.
std::int32_t BlockRead(Station& station, int unit, float* values);
std::int32_t SingleWrite(Station& station, const char* tagName, std::int32_t point, float value);

// The point numbers each translator kind writes: its first setpoint and the
// contact that starts and stops the unit.
std::int32_t SetpointPoint(int kind);
constexpr std::int32_t kRunContact = 1;
// Unit 1's first setpoint, with the tag a host names it by.
std::int32_t WriteSetpoint(Station& station, float value);
std::int32_t WriteSwitch(Station& station, std::int32_t point, float value);

}  // namespace vorev_test
