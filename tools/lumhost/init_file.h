// The station's init file, vorEVnn.int, which the driver reads at ColdStart
// from the current directory: "Plc Address = 1" selects the TRANSLATOR XL.
#pragma once

#include <string>

namespace lumhost {

// "vorEV01.int" for station 1: the number with at least two digits.
std::string InitFileName(int station);
// The file's text for translator kind 0 or 1.
std::string InitFileText(int translator);
const char* TranslatorName(int translator);

struct InitFile {
    std::string path;  // directory + name
    bool existed = false;
    bool written = false;  // lumhost wrote (or replaced) it
    std::string error;     // empty when the file is as wanted
};

// translator < 0: nothing is written, the file is used as it stands (or its
// absence). 0 or 1: the file is written unless it already holds exactly
// that text.
InitFile PrepareInitFile(const std::string& directory, int station, int translator);

}  // namespace lumhost
