// err is the host's logging function: the driver imports it from the module
// KESTRO.exe, so this executable must carry that name and export it.
#include "driver_log.h"

#include <cstdarg>
#include <cstdio>

namespace wine_checks {
namespace {

std::vector<DriverLogLine>& Lines() {
    static std::vector<DriverLogLine> lines;
    return lines;
}

}  // namespace

std::size_t DriverLogSize() {
    return Lines().size();
}

const DriverLogLine& DriverLogAt(std::size_t index) {
    return Lines().at(index);
}

std::vector<std::string> DriverLogTextsFrom(std::size_t from) {
    std::vector<std::string> texts;
    for (std::size_t i = from; i < Lines().size(); ++i) texts.push_back(Lines()[i].text);
    return texts;
}

std::size_t FindDriverLog(std::size_t from, const std::string& part) {
    for (std::size_t i = from; i < Lines().size(); ++i) {
        if (Lines()[i].text.find(part) != std::string::npos) return i;
    }
    return Lines().size();
}

bool SaveDriverLog(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    for (const DriverLogLine& line : Lines()) std::fprintf(file, "[%d] %s\n", line.level, line.text.c_str());
    return std::fclose(file) == 0;
}

}  // namespace wine_checks

extern "C" __declspec(dllexport) int err(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

extern "C" __declspec(dllexport) int err(int level, const char* format, ...) {
    // The driver's lines are bounded well below this; a longer one is cut.
    char text[4096];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) text[0] = '\0';
    wine_checks::Lines().push_back({level, text});
    return 0;
}
