// The station's init file, vorEVnn.int, which the driver reads at ColdStart
// from the current directory: "Plc Address = 1" selects the TRANSLATOR XL.
#pragma once

#include <string>
#include <vector>

namespace lumhost {

// The line end of the files lumhost writes: CR LF on Windows, LF elsewhere.
// Files with either are read alike (the driver drops the CR).
extern const char kInitFileLineEnd[];

// "vorEV01.int" for station 1: the number with at least two digits.
std::string InitFileName(int station);
// The text of a new file for translator kind 0 or 1, with `lineEnd`.
std::string InitFileText(int translator, const std::string& lineEnd = kInitFileLineEnd);
const char* TranslatorName(int translator);

// The kind the driver takes from an init file's text, read by its rules:
// every line holding "=" is a Plc Address line (whatever stands before the
// "="), blanks and control characters count nowhere, a line is cut after 135
// other characters, and the kind is 1 when any line says 1. Each Plc Address line whose value is not plainly 0
// or 1 adds a warning naming `fileName`, its line and what the driver makes
// of it.
int TranslatorOfText(const std::string& text, const std::string& fileName, std::vector<std::string>& warnings);

// `text` with the value of every Plc Address line set to `translator`, every
// other byte kept: names, comments, other lines and their line ends. The last
// line gets a line end if it had none; a file without a Plc Address line
// gets one at its end. `newLineEnd` ends
// the lines added when the text has no line end of its own to copy.
std::string WithPlcAddress(const std::string& text, int translator, const std::string& newLineEnd);

struct InitFile {
    std::string path;  // directory + name
    bool existed = false;
    bool written = false;  // lumhost wrote (or changed) it
    // Empty when the file is as wanted; otherwise why it could not be read or
    // written, with the system's reason: an I/O failure, not a usage error.
    std::string error;
    // Plc Address lines the driver does not read as they say; for the
    // caller to show before the station starts.
    std::vector<std::string> warnings;
};

// The init file of `station` in `directory` (empty: the current one).
// translator < 0: nothing is written, the file is used as it stands (or its
// absence). 0 or 1: a missing file is written with kInitFileLineEnd; an
// existing one that does not already select that kind gets its Plc Address
// lines changed and keeps everything else (WithPlcAddress).
InitFile PrepareInitFile(const std::string& directory, int station, int translator);

}  // namespace lumhost
