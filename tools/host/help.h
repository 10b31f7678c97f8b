// The texts of lumhost --help and lumhost COMMAND --help.
#pragma once

#include <string>

#include "options.h"

namespace lumhost {

// The overview for Command::kNone and kHelp, else the command's own text.
std::string HelpText(Command topic);

}  // namespace lumhost
