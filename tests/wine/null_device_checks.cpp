// The null device "NUL": opened but not configured; writes succeed and no
// byte ever arrives, so the station's exchanges fail at once instead of
// waiting out read time-outs.
#include <cstdio>
#include <cstring>
#include <string>

#include "checks.h"
#include "driver_log.h"
#include "station.h"

namespace wine_checks {
namespace {

// Nothing waits on the null device; the bound only catches a hang.
constexpr double kFastSeconds = 2.0;

std::string Timed(const char* what, double seconds) {
    char text[80];
    std::snprintf(text, sizeof text, "%s took %.2f s; ", what, seconds);
    return text;
}

}  // namespace

void CheckNullDevice(Report& report) {
    report.Begin();
    if (!PrepareInitFile(0)) {
        report.Fail("NUL: station init file", "cannot remove vorEV07.int in the current folder");
        return;
    }
    Station station;
    StationContext& context = station.Context();
    std::string problems;
    const std::int32_t started = station.ColdStart("NUL");
    if (started != LUM_DONE) problems += "ColdStart returned " + std::to_string(started) + "; ";
    if (context.port == 0) problems += "no port handle; ";
    if (std::strcmp(context.portSettings.name, "NUL") != 0) problems += "device name not kept; ";
    report.Verdict("NUL: ColdStart opens the null device and returns 0", problems);
    if (context.port == 0) return;

    const std::size_t mark = DriverLogSize();
    float values[LUM_VALUES_PER_BLOCK];
    for (float& v : values) v = -1.0f;
    double begin = NowSeconds();
    const std::int32_t read = station.BlockRead(0, values);
    double seconds = NowSeconds() - begin;
    problems.clear();
    if (read != LUM_DEVICE_FAILED) problems += "BlockRead returned " + std::to_string(read) + ", expected 2; ";
    if (seconds > kFastSeconds) problems += Timed("BlockRead", seconds);
    if (FindDriverLog(mark, "VorEV : BlockRead() YorkInit() failed. Tag 'M101' rc 2") == DriverLogSize()) {
        problems += "no logon failure logged; ";
    }
    for (const float v : values) {
        if (v != -1.0f) {
            problems += "a value was written; ";
            break;
        }
    }
    report.Verdict("NUL: BlockRead fails at once with 2 (no reply ever arrives), values untouched", problems);

    begin = NowSeconds();
    const std::int32_t written = station.Write(9, 45.0f);
    seconds = NowSeconds() - begin;
    problems.clear();
    if (written != LUM_REFUSED) problems += "SingleWrite returned " + std::to_string(written) + ", expected 1; ";
    if (seconds > kFastSeconds) problems += Timed("SingleWrite", seconds);
    report.Verdict("NUL: SingleWrite fails at once with 1", problems);

    problems.clear();
    const std::int32_t ended = station.EndLum();
    if (ended != LUM_DONE) problems += "EndLum returned " + std::to_string(ended) + "; ";
    if (context.port != 0) problems += "port handle still set; ";
    report.Verdict("NUL: EndLum closes the null device", problems);
}

}  // namespace wine_checks
