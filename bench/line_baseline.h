// The baseline client (bench/baseline_client.py, pyserial) run as a child
// process against a simulator; its per-read figures as it printed them.
#pragma once

#include <string>
#include <vector>

namespace vorev_line {

struct BaselineRead {
    double wallSeconds;
    double cpuSeconds;
    unsigned long bytesIn;
    unsigned long waits;  // voluntary context switches
};

struct BaselineRun {
    bool ok = false;
    std::string failure;
    std::vector<BaselineRead> reads;
};

BaselineRun RunBaseline(const std::string& python, const std::string& script, const std::string& device, long baud,
                        int reads);

}  // namespace vorev_line
