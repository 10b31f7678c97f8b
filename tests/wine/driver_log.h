// The driver's log as the host's exported err(level, format, ...) received it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace wine_checks {

struct DriverLogLine {
    int level;
    std::string text;
};

std::size_t DriverLogSize();
const DriverLogLine& DriverLogAt(std::size_t index);
// The texts of the lines from index `from` on.
std::vector<std::string> DriverLogTextsFrom(std::size_t from);
// Index of the first line at or after `from` containing `part`, or DriverLogSize().
std::size_t FindDriverLog(std::size_t from, const std::string& part);
// Writes every line as "[level] text" to the file; false when it cannot.
bool SaveDriverLog(const std::string& path);

}  // namespace wine_checks
