// Command line of vorev_line_bench.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/driver_library.h"

namespace vorev_line {

struct Options {
    std::vector<long> bauds{9600, 19200, 57600};
    std::vector<int> kinds{0, 1};
    int reads = 5;
    int writes = 4;
    std::vector<std::int32_t> timeouts{10, 50, 100};
    int baselineReads = 5;
    std::vector<std::string> modes;  // delivery modes of the simulator; none unless asked for
    int modeReads = 5;
    std::vector<int> stations;  // none unless asked for
    double stationSeconds = 20;
    std::string markdown;
    std::string library = vorev_test::BuiltDriverPath();
    std::string python = "/usr/bin/python3";
    std::string baselineScript = VOREV_BASELINE_CLIENT;
    bool keep = false;  // keep the working directory (transcripts, init files)
    bool help = false;
};

// False on a usage error; *usage holds the help text either way.
bool ParseOptions(int argc, char** argv, Options* options, std::string* usage);

}  // namespace vorev_line
