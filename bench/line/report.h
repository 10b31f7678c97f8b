// The figures of a line benchmark run: printed as they come, and written as
// rows of a Markdown table (figure, value, target, met) for the results file.
#pragma once

#include <string>

namespace vorev_line {

enum class Verdict { kNone, kMet, kMissed };

// Where the table rows go besides standard output; empty: nowhere.
bool OpenMarkdown(const std::string& path);
void CloseMarkdown();

void Section(const std::string& title);
// One figure. `target` empty: informative only.
void Figure(const std::string& name, const std::string& value, const std::string& target = "",
            Verdict verdict = Verdict::kNone);
// Free text under the current section (standard output only).
void Note(const std::string& text);

Verdict VerdictOf(bool met);
// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Seconds as milliseconds with one decimal: "12.3 ms".
std::string Ms(double seconds);

// True once any figure with a target missed it.
bool AnyTargetMissed();

}  // namespace vorev_line
