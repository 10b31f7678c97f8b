// The station init file vorEVnn.int in the current directory, which ColdStart
// reads: "Plc Address = 1" selects the TRANSLATOR XL, "= 0" or no file the
// YORK TALK comms TRANSLATOR.
#pragma once

#include <cstdint>
#include <string>

namespace vorev_test {

std::string InitFileName(std::int32_t station);
bool WriteInitFile(std::int32_t station, int kind);
void RemoveInitFile(std::int32_t station);
// As a fresh installation leaves it: the file for a TRANSLATOR XL (kind 1),
// none for a YORK TALK comms TRANSLATOR (kind 0).
bool PrepareInitFile(std::int32_t station, int kind);

}  // namespace vorev_test
