/*
 * Logs a notice, a detail line and an empty line with no host err present, then reports that the
 * process is still running.
 */
#include <cstdio>

#include "base/log.h"

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    vorev::LogLine(vorev::kLevelNotice, "first line");
    vorev::LogLine(vorev::kLevelDetail, "second %d", 42);
    vorev::LogEmptyLine(vorev::kLevelDetail);
    std::fprintf(stderr, "still running\n");
    return 0;
}
