// KESTRO.exe for the Wine checks: loads vorev.dll as the Windows host does,
// exports err, and runs one group of checks:
//   KESTRO.exe offline                         no device needed, and NUL
//   KESTRO.exe station COMn KIND TRANSCRIPT    a clean simulator on COMn
//   KESTRO.exe faults COMn KIND TRANSCRIPT     a simulator with line faults
// KIND is the translator kind (0 or 1); TRANSCRIPT the simulator's
// --transcript file as this process can open it. Prints a line per check and
// "N passed, M failed"; exits 0 only when every check passed. The driver's
// whole log goes to driver-MODE.log (driver-MODE-KIND.log) in the current
// folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "checks.h"
#include "driver.h"
#include "report.h"
#include "support/host_log.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: KESTRO.exe offline\n"
                 "       KESTRO.exe station|faults COMn KIND TRANSCRIPT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace wine_checks;
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool offline = mode == "offline" && argc == 2;
    const bool online = (mode == "station" || mode == "faults") && argc == 5;
    if (!offline && !online) return Usage();
    int kind = 0;
    if (online) {
        if (std::strcmp(argv[3], "0") != 0 && std::strcmp(argv[3], "1") != 0) return Usage();
        kind = argv[3][0] - '0';
    }

    Report report;
    std::string error;
    if (!LoadDriver(error)) {
        report.Fail("load vorev.dll and find LumMain", error);
        return report.Finish();
    }
    report.Pass("load vorev.dll beside KESTRO.exe and find LumMain (err bound to this executable)");

    if (offline) {
        CheckDriverInfo(report);
        CheckTagParsing(report);
        CheckNullDevice(report);
        ReportWhatWineCannotShow(report);
    } else if (mode == "station") {
        CheckStation(report, argv[2], kind, argv[4]);
    } else {
        CheckLineFaults(report, argv[2], kind, argv[4]);
    }
    CheckStackDiscipline(report);
    const std::string logFile = "driver-" + mode + (online ? std::string("-") + argv[3] : std::string()) + ".log";
    if (!vorev_test::SaveCapturedLog(logFile)) std::printf("cannot write %s\n", logFile.c_str());
    return report.Finish();
}
