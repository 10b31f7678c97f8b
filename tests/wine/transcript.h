// The simulator's transcript of the line, read back: one entry per telegram
// the driver sent (DTE), reply the translator gave (DCE), bytes unescaped, or
// note of the simulator's own ("---": faults applied, babble ended).
//   "    0.004512 DTE    7 "access\r""
//   "    4.200000 ---  babble ended (telegram arrived) after 4100 bytes "~""""
#pragma once

#include <string>
#include <vector>

namespace wine_checks {

enum class Source { driver, translator, note };

struct LineEntry {
    Source source;
    std::string bytes;  // a note: its text
};

// False, with the reason in `error`, when the file cannot be read or a line
// does not parse.
bool ReadTranscript(const std::string& path, std::vector<LineEntry>& entries, std::string& error);

// The entries the driver sent, in order.
std::vector<std::string> SentTelegrams(const std::vector<LineEntry>& entries);

}  // namespace wine_checks
