/*
 * Loads the driver library, keeps its entry point and identity, and makes every call into it.
 * LoadDriver has to succeed before OpenStation, which sizes the zero-filled station block from the
 * GetDriverInfo answer. CallDriver starts a fresh per-thread call log, times the single LumMain
 * call and reads back the count of telegrams sent. ShowFailedCallLog prints the tail of that same
 * log after a failure, and FreeStation releases the block.
 */
#include "driver.h"

#include <chrono>
#include <cstdlib>

#include "console.h"
#include "driver_log.h"
#include "platform.h"

namespace lumhost {
namespace {

// A driver asking for more than this is not the driver this host knows.
constexpr std::int32_t kMaxContextSize = 1 << 20;
// Lines of a failed call's log shown afterwards; only the newest non-trace lines are kept.
constexpr std::size_t kFailedCallLines = 12;

}  // namespace

bool LoadDriver(const std::string& path, Driver& driver, std::string& error) {
    void* entry = LoadLibraryEntry(path, "LumMain", error);
    if (entry == nullptr) return false;
    driver.lumMain = reinterpret_cast<LumMainFunction>(entry);
    // There is no station block yet: the identity request carries a null context and station 0,
    // and the driver fills driver.info.
    DriverRequest request{nullptr, LUM_GET_DRIVER_INFO, 0, 0, &driver.info};
    // Clears earlier lines so that a refused GetDriverInfo can be followed by ShowFailedCallLog
    // showing this call alone.
    BeginCallLog();
    const std::int32_t result = driver.lumMain(&request);
    if (result != LUM_DONE) {
        error = "the driver refused GetDriverInfo (result " + std::to_string(result) + ")";
        return false;
    }
    // The upper bound 1 << 20 is 1,048,576 bytes; zero and negative sizes are refused too, because
    // OpenStation casts the size to size_t.
    if (driver.info.contextSize <= 0 || driver.info.contextSize > kMaxContextSize) {
        error = "the driver asks for a station block of " + std::to_string(driver.info.contextSize) +
                " bytes: not the vorev driver this host knows";
        return false;
    }
    return true;
}

bool OpenStation(const Driver& driver, std::int32_t number, Station& station, std::string& error) {
    std::size_t size = static_cast<std::size_t>(driver.info.contextSize);
    // Never smaller than this host's StationContext, so its reads stay inside the block: a driver
    // asking for fewer bytes still gets sizeof(StationContext).
    if (size < sizeof(StationContext)) size = sizeof(StationContext);
    void* block = std::calloc(1, size);
    // On failure the station is left as it was.
    if (block == nullptr) {
        error = "cannot allocate the station block";
        return false;
    }
    station.lumMain = driver.lumMain;
    station.context = static_cast<StationContext*>(block);
    station.number = number;
    station.deviceOpen = false;
    return true;
}

void FreeStation(Station& station) {
    std::free(station.context);
    // Nulled, so a second FreeStation frees nothing.
    station.context = nullptr;
}

CallResult CallDriver(Station& station, std::int32_t command, void* params, const std::string& progress) {
    DriverRequest request{station.context, command, station.number, 0, params};
    // Starting the log here makes TelegramsInCall count only this call; the log is per thread, so
    // it has to be read on the calling thread, as done below.
    BeginCallLog();
    BeginProgress(progress);
    const auto started = std::chrono::steady_clock::now();
    CallResult call;
    call.result = station.lumMain(&request);
    // Only the LumMain call itself is timed, not the progress line around it.
    call.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EndProgress();
    call.telegrams = TelegramsInCall();
    return call;
}

void ShowFailedCallLog(const std::string& what) {
    // Any later driver call clears the log, so this has to run right after the failed call.
    if (LogVerbosity() > 0) return;  // shown as it came
    const std::vector<DriverLogLine> lines = CallLogTail(kFailedCallLines);
    if (lines.empty()) return;
    Message("driver log of " + what + ":");
    for (const DriverLogLine& line : lines) ConsoleLine("  " + ShownLogLine(line.level, line.text));
}

}  // namespace lumhost
