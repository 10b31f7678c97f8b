// The null device "NUL": opened but not configured; writes succeed and no
// byte ever arrives, so the station's exchanges fail at once instead of
// waiting out read time-outs.
#include <cstdio>
#include <cstring>
#include <string>

#include "checks.h"
#include "clock.h"
#include "driver.h"
#include "support/host_log.h"
#include "support/init_file.h"

namespace wine_checks {
namespace {

// Nothing waits on the null device; the bound only catches a hang.
constexpr double kFastSeconds = 2.0;

// Formats one timing problem with the seconds to two decimals, ending in "; " like the other
// problem entries.
std::string Timed(const char* what, double seconds) {
    char text[80];
    std::snprintf(text, sizeof text, "%s took %.2f s; ", what, seconds);
    return text;
}

}  // namespace

void CheckNullDevice(Report& report) {
    report.Begin();
    // Writes the kind 0 init file for the station; if that fails, the group ends before any driver
    // call.
    if (!vorev_test::PrepareInitFile(kStationNumber, 0)) {
        report.Fail("NUL: station init file", "cannot remove vorEV07.int in the current folder");
        return;
    }
    vorev_test::Station station = CheckedStation();
    StationContext& context = station.context;
    std::string problems;
    const std::int32_t started = vorev_test::ColdStart(station, "NUL");
    if (started != LUM_DONE) problems += "ColdStart returned " + std::to_string(started) + "; ";
    if (context.port == 0) problems += "no port handle; ";
    if (std::strcmp(context.portSettings.name, "NUL") != 0) problems += "device name not kept; ";
    report.Verdict("NUL: ColdStart opens the null device and returns 0", problems);
    // Without a port handle the read, write and end steps have nothing to act on, so the group
    // stops after its first verdict.
    if (context.port == 0) return;

    // The log mark is taken before the read, so the logon failure is looked for only among lines
    // this read produced.
    const std::size_t mark = vorev_test::CapturedSize();
    float values[LUM_VALUES_PER_BLOCK];
    // Sentinel -1 in every slot: any slot that changes shows the failed read wrote a value.
    for (float& v : values) v = -1.0f;
    double begin = NowSeconds();
    const std::int32_t read = vorev_test::BlockRead(station, 1, values);
    double seconds = NowSeconds() - begin;
    problems.clear();
    if (read != LUM_DEVICE_FAILED) problems += "BlockRead returned " + std::to_string(read) + ", expected 2; ";
    // Only a call that runs past two seconds fails this part.
    if (seconds > kFastSeconds) problems += Timed("BlockRead", seconds);
    // Equality with CapturedSize() is the not-found result of the search.
    if (vorev_test::FindCaptured(mark, "VorEV : BlockRead() YorkInit() failed. Tag 'M101' rc 2") ==
        vorev_test::CapturedSize()) {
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
    // On this device the write is expected to be refused with 1, unlike the read's 2.
    const std::int32_t written = vorev_test::SingleWrite(station, "C1", 9, 45.0f);
    seconds = NowSeconds() - begin;
    problems.clear();
    if (written != LUM_REFUSED) problems += "SingleWrite returned " + std::to_string(written) + ", expected 1; ";
    if (seconds > kFastSeconds) problems += Timed("SingleWrite", seconds);
    report.Verdict("NUL: SingleWrite fails at once with 1", problems);

    problems.clear();
    const std::int32_t ended = vorev_test::EndLum(station);
    if (ended != LUM_DONE) problems += "EndLum returned " + std::to_string(ended) + "; ";
    // EndLum must zero the port handle in the station's context, which is the field read here.
    if (context.port != 0) problems += "port handle still set; ";
    report.Verdict("NUL: EndLum closes the null device", problems);
}

}  // namespace wine_checks
