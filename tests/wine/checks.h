// The groups of checks KESTRO.exe runs; each reports through Report.
#pragma once

#include <string>

#include "report.h"

namespace wine_checks {

// No device needed: GetDriverInfo, the tag parse commands, the null device,
// and what Wine cannot show.
void CheckDriverInfo(Report& report);
void CheckTagParsing(Report& report);
void CheckNullDevice(Report& report);
void ReportWhatWineCannotShow(Report& report);
// The stack pointer around every LumMain call made so far.
void CheckStackDiscipline(Report& report);

// A translator simulator on `device` (a COM name mapped by the Wine prefix),
// recording its line in the transcript file `transcript`.
void CheckStation(Report& report, const std::string& device, int kind, const std::string& transcript);
void CheckLineFaults(Report& report, const std::string& device, int kind, const std::string& transcript);

}  // namespace wine_checks
