// A station as a host keeps it: the zero-filled context block it hands the
// real library with every request, and the station number that names the
// init file. The library is loaded with dlopen, as a host loads it.
#pragma once

#include <cstdint>
#include <string>

#include "vorev/lum.h"

namespace vorev_reliability {

using LumMainFunction = std::int32_t (*)(DriverRequest*);

// The real library's LumMain; nullptr when it cannot be loaded.
LumMainFunction Driver();

constexpr int kYorkTalk = 0;
constexpr int kXl = 1;

// The point numbers each translator kind writes: its first setpoint and the
// contact that starts and stops the unit.
std::int32_t SetpointPoint(int kind);
constexpr std::int32_t kRunContact = 1;

struct Station {
    StationContext context{};
    std::int32_t number = 1;

    std::int32_t Run(std::int32_t command, void* params = nullptr);

    std::int32_t ColdStart(const std::string& device, std::int32_t timeoutUnits);
    std::int32_t WarmStart();
    std::int32_t EndLum();
    std::int32_t CloseCom();
    std::int32_t ReOpenCom();
    // Moves the station to another device; the line settings stay.
    std::int32_t ChangeDevice(const std::string& device, std::int32_t timeoutUnits);

    // Block read of `unit` with the unit field as the tag parse of the
    // station's kind gives it (a digit's character code on a YORK TALK comms
    // TRANSLATOR, the number on a TRANSLATOR XL).
    std::int32_t BlockRead(int unit, float* values);
    std::int32_t WriteSetpoint(float value);
    std::int32_t WriteSwitch(std::int32_t point, float value);

    int Kind() const { return context.translator; }
};

}  // namespace vorev_reliability
