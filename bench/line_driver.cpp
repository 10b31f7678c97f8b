/*
 * Drives one station through the driver library's single entry point. LoadDriver resolves LumMain
 * once into a file-wide pointer. Every request function then fills a zeroed parameter block, wraps
 * it in a DriverRequest with the station's context, command and number, and passes it to that
 * pointer. LoadDriver must succeed before any other call, since Run calls the pointer without a
 * check. ColdStart writes the station's init file before its request.
 */
#include "line_driver.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace vorev_line {
namespace {

using LumMainFunction = std::int32_t (*)(DriverRequest*);

// Set once by LoadDriver and kept for the process; a second LoadDriver returns true at once, even
// when given another path.
LumMainFunction g_lumMain = nullptr;

// The request lives on the stack only for this call, so params must stay valid until LumMain
// returns; its result code is passed back unchanged.
std::int32_t Run(Station& station, std::int32_t command, void* params) {
    DriverRequest request{&station.context, command, station.number, 0, params};
    return g_lumMain(&request);
}

// Names the file from the two-digit station number (station 7 gives vorEV07.int) and writes the
// kind as the address line; a failed open or close makes ColdStart return -1.
bool WriteInitFile(const Station& station) {
    char name[32];
    std::snprintf(name, sizeof name, "vorEV%02d.int", static_cast<int>(station.number));
    std::FILE* file = std::fopen(name, "w");
    if (file == nullptr) return false;
    std::fprintf(file, "Plc Address = %d\n", station.kind);
    return std::fclose(file) == 0;
}

}  // namespace

bool LoadDriver(const std::string& path, std::string* error) {
    if (g_lumMain != nullptr) return true;
    // RTLD_NOW resolves every symbol at load, so a library with unresolved dependencies fails here
    // rather than in a later request.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        *error = dlerror();
        return false;
    }
    g_lumMain = reinterpret_cast<LumMainFunction>(dlsym(library, "LumMain"));
    if (g_lumMain == nullptr) {
        *error = "no LumMain in " + path;
        return false;
    }
    return true;
}

std::int32_t ColdStart(Station& station, const std::string& device, std::int32_t timeoutUnits, std::uint16_t baud) {
    ColdStartParams block{};
    // The name must leave room for a terminating zero, which the zeroed block already holds; a
    // name as long as the field, or a failed init file, returns -1 without calling the driver.
    if (device.size() >= sizeof block.deviceName || !WriteInitFile(station)) return -1;
    std::memcpy(block.deviceName, device.c_str(), device.size());
    block.usePort = 1;
    block.timeout = timeoutUnits;
    block.baud = baud;
    block.dataBits = 8;
    return Run(station, LUM_COLD_START, &block);
}

std::int32_t BlockRead(Station& station, float (&values)[LUM_VALUES_PER_BLOCK]) {
    BlockReadParams block{};
    block.tagName = station.kind == kYorkTalk ? "M101" : "M0101";
    // YorkTalk gets the character '1', the other kind the number 1.
    block.unit = station.kind == kYorkTalk ? '1' : 1;
    block.pointKind = LUM_MONITOR_POINT;
    block.pointNumber = 1;
    block.blockSize = 84;
    block.values = values;
    return Run(station, LUM_BLOCK_READ, &block);
}

std::int32_t WritePoint(Station& station, std::int32_t point, float value) {
    SingleWriteParams block{};
    block.tagName = "C1";
    block.pointKind = LUM_CONTROL_POINT;
    block.pointNumber = point;
    block.values = &value;
    return Run(station, LUM_SINGLE_WRITE, &block);
}

std::int32_t ChangeTimeout(Station& station, std::int32_t timeoutUnits) {
    ChangeLumParams block{};
    // Copies the whole device-name field from the context's port settings, so the request names
    // the same device the station already uses.
    std::memcpy(block.deviceName, station.context.portSettings.name, sizeof block.deviceName);
    block.timeout = timeoutUnits;
    return Run(station, LUM_CHANGE_LUM_PARAMS, &block);
}

std::int32_t CloseCom(Station& station) {
    return Run(station, LUM_CLOSE_COM, nullptr);
}

std::int32_t SetpointPoint(int kind) {
    return kind == kYorkTalk ? 9 : 65;
}

std::int32_t SwitchPoint(int kind) {
    (void)kind;
    return 1;  // contact 1 starts and stops the unit on both kinds
}

}  // namespace vorev_line
