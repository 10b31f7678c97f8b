// The station's init file "vorEV<nn>.int": which kind of translator stands
// between the driver and the chillers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "vorev/lum.h"

namespace vorev {

// A line of the init file: at most 135 characters and a zero byte.
constexpr std::size_t kInitLineSize = 136;

// Sets context.translator to kYorkTalkTranslator, then reads the file
// "vorEV%.2d.int" named by the station number from the current directory and
// sets it to kTranslatorXl when some line has the value 1. Logs one or two
// lines per line of the file, or one line when the file cannot be opened.
// Touches nothing else in the context.
void ReadInitFile(std::int32_t station, StationContext& context);

// Reads one line of `file` into `line` (`size` bytes), keeping only the bytes
// 0x21 to 0x7F and ending it with a zero byte. A line feed ends the line. At
// the end of the file (or on a read failure) a last line without a line feed
// is still returned when anything is left of it; true when a line was read.
// A line longer than size - 1 characters is cut off: the rest of it is read
// and dropped, never written to `line`, never returned as a line of its own.
bool ReadInitLine(std::FILE* file, char* line, std::size_t size);

}  // namespace vorev
