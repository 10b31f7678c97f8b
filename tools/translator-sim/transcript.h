// A readable record of both directions of the line, one entry per telegram
// or reply, flushed as it is written:
//
//       0.004512 DTE    7 "access\r"
//       0.004630 DCE   20 "\n\rACCESS ACCEPTED\n\r*"
//       1.250001 ---  fault list:short:5
//
// DTE is what the driver sent, DCE what the translator answered; the time is
// seconds since the simulator started (monotonic clock).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "clock.h"

namespace translator_sim {

struct Transcript {
    std::FILE* file = nullptr;
    Clock::time_point start = Clock::now();
};

// Printable ASCII as it is; \r \n \t \0 \\ \" as escapes; every other byte as \xNN.
std::string EscapeBytes(std::string_view bytes);

// Opens (truncates) path and writes the header line. An empty path records nothing.
bool OpenTranscript(Transcript& transcript, const std::string& path, std::string_view header, std::string& error);
void RecordBytes(Transcript& transcript, const char* direction, std::string_view bytes);
void RecordNote(Transcript& transcript, std::string_view note);
void CloseTranscript(Transcript& transcript);

}  // namespace translator_sim
