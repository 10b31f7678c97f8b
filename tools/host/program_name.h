// The name the program was started under, for help, usage errors and
// messages: people type what they see ("lumhost", "KESTRO", or a renamed
// copy), so every text names the program as started.
#pragma once

#include <string>

namespace lumhost {

// argv[0]'s base name without a Windows ".exe"; `fallback` when it gives
// nothing.
std::string ProgramNameFrom(const char* argv0, const char* fallback);

void SetProgramName(const std::string& name);
// "lumhost" (Linux) or "KESTRO" (Windows) until SetProgramName.
const std::string& ProgramName();

}  // namespace lumhost
