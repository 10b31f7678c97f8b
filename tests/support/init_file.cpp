/*
 * Names, writes and removes the per-station init file. PrepareInitFile always removes any earlier
 * file first, so a file left by another test cannot change the kind.
 */
#include "support/init_file.h"

#include <cstdio>

namespace vorev_test {

std::string InitFileName(std::int32_t station) {
    char name[32];
    // %02d pads to two digits, so station 3 gives "vorEV03.int"; stations above 99 take three.
    std::snprintf(name, sizeof name, "vorEV%02d.int", static_cast<int>(station));
    return name;
}

bool WriteInitFile(std::int32_t station, int kind) {
    std::FILE* file = std::fopen(InitFileName(station).c_str(), "w");
    if (file == nullptr) return false;
    const bool written = std::fprintf(file, "Plc Address = %d\n", kind) > 0;
    // fclose runs even when fprintf failed; the result is true only if both succeeded.
    return std::fclose(file) == 0 && written;
}

void RemoveInitFile(std::int32_t station) { std::remove(InitFileName(station).c_str()); }

bool PrepareInitFile(std::int32_t station, int kind) {
    RemoveInitFile(station);
    return kind == 0 || WriteInitFile(station, kind);
}

}  // namespace vorev_test
