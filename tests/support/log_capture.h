// Unit tests export err, as a host does, and keep every line the driver logs.
#pragma once

#include <string>
#include <vector>

namespace vorev_test {

struct LogEntry {
    int level;
    std::string format;
    std::string text;
};

std::vector<LogEntry> CapturedLog();
std::vector<std::string> CapturedTexts();
void ClearLog();

}  // namespace vorev_test
