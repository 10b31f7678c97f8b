/*
 * Builds the parameter blocks that a station's commands need and sends each one through
 * CallLumMain with the station's own zero-filled context. That context is kept between calls, so
 * ColdStart, reads, writes and EndLum act on the same state. Each block is zeroed before its
 * fields are set, so any field not named here reaches the driver as zero. PrepareInitFile picks
 * the translator kind by writing or removing vorEV07.int.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include "station.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "driver.h"

namespace wine_checks {
namespace {

constexpr char kInitFile[] = "vorEV07.int";

}  // namespace

bool PrepareInitFile(int kind) {
    RemoveInitFile();
    // Kind 0 is chosen by the file's absence, so the removal above is all it needs.
    if (kind == 0) return true;
    std::FILE* file = std::fopen(kInitFile, "w");
    if (file == nullptr) return false;
    const bool written = std::fputs("Plc Address = 1\n", file) >= 0;
    // True only when both the write and the close succeeded.
    return std::fclose(file) == 0 && written;
}

void RemoveInitFile() {
    std::remove(kInitFile);
}

Station::Station() {
    std::memset(&context_, 0, sizeof context_);
}

std::int32_t Station::Run(std::int32_t command, void* params) {
    DriverRequest request{&context_, command, kStationNumber, 0, params};
    return CallLumMain(request);
}

std::int32_t Station::ColdStart(const std::string& device, std::int32_t timeout) {
    ColdStartParams block;
    std::memset(&block, 0, sizeof block);
    // The name must leave at least one zero byte after it in deviceName; a longer name returns -1
    // without calling the driver.
    if (device.size() >= sizeof block.deviceName) return -1;
    std::memcpy(block.deviceName, device.c_str(), device.size());
    block.usePort = 1;
    block.timeout = timeout;
    block.baud = 9600;
    block.dataBits = 8;
    return Run(LUM_COLD_START, &block);
}

std::int32_t Station::BlockRead(int kind, float (&values)[LUM_VALUES_PER_BLOCK]) {
    BlockReadParams block;
    std::memset(&block, 0, sizeof block);
    block.tagName = kind == 0 ? "M101" : "M0101";
    // Kind 0 takes the unit as the character '1' (code 49), kind 1 as the number 1.
    block.unit = kind == 0 ? '1' : 1;
    block.pointKind = LUM_MONITOR_POINT;
    block.pointNumber = 1;
    block.blockSize = 84;
    block.values = values;
    return Run(LUM_BLOCK_READ, &block);
}

std::int32_t Station::Write(std::int32_t point, float value) {
    SingleWriteParams block;
    std::memset(&block, 0, sizeof block);
    block.tagName = "C1";
    block.pointKind = LUM_CONTROL_POINT;
    block.pointNumber = point;
    block.values = &value;
    return Run(LUM_SINGLE_WRITE, &block);
}

std::int32_t Station::EndLum() {
    return Run(LUM_END_LUM, nullptr);
}

double NowSeconds() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace wine_checks
