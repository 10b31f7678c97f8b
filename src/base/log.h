// The driver's log: every line goes to the host's exported err(level, format, ...).
#pragma once

#include <cstdarg>
#include <cstddef>

namespace vorev {

// Level 0 marks the few lines a host always shows; every other line is 32.
constexpr int kLevelNotice = 0;
constexpr int kLevelDetail = 32;

// The host's logging function, as it exports it.
using HostErrFunction = int (*)(int level, const char* format, ...);

// Formats one line and hands it to the host as err(level, "%s", line), so no
// text from the line or the host ever reaches a format string. Lines are cut
// at kMaxLogLine characters.
//
// Every text the driver logs, wherever it is written, is kept byte for byte
// as hosts have always received it, misspellings ("Illegat", "successfuly",
// "succesful", "SIngleWrite", "SIngleRead") and mixed prefixes ("VOREV: ",
// "VorEV : ", "VorEV: ", "VOREV() ", "LUMSO: ", "LUMSYO> ") included: hosts
// and their users match on these lines. Never correct or unify one.
void LogLine(int level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// err(level, "") : the empty line that opens every telegram trace.
void LogEmptyLine(int level);

constexpr int kMaxLogLine = 1023;

// Formats one line into `line` (`size` bytes, its end always a zero byte; an
// empty line when the format fails).
void FormatLine(char* line, std::size_t size, const char* format, va_list args)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 0)))
#endif
    ;

// Platform back end (log_posix.cpp, log_win32.cpp): the host's err, or a
// function writing to standard error where the host exports none.
HostErrFunction HostErr();

}  // namespace vorev
