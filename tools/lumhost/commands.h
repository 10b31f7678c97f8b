// lumhost's commands; each returns the process's exit status.
#pragma once

#include "options.h"

namespace lumhost {

int RunInfo(const Options& options);   // query_commands.cpp
int RunParse(const Options& options);  // query_commands.cpp
int RunRead(const Options& options);   // read_command.cpp: read and poll
int RunWrite(const Options& options);  // write_command.cpp
int RunDemo(const Options& given);     // demo_command.cpp

}  // namespace lumhost
