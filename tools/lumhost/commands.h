// lumhost's commands; each returns the process's exit status.
#pragma once

#include "options.h"

namespace lumhost {

int RunInfo(const Options& options);
int RunParse(const Options& options);
int RunRead(const Options& options);  // read and poll
int RunWrite(const Options& options);
int RunDemo(const Options& given);

}  // namespace lumhost
