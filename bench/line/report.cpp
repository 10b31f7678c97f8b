/*
 * Keeps two pieces of process-wide state: the Markdown file that OpenMarkdown opens, and a flag
 * that Figure sets on a kMissed verdict and AnyTargetMissed reads. Section and Figure print to
 * standard output and, while the file is open, also append four-column table rows to it; Note only
 * prints. Standard output is flushed after every call so lines appear as they come.
 */
#include "report.h"

#include <cstdarg>
#include <cstdio>

namespace vorev_line {
namespace {

std::FILE* g_markdown = nullptr;
bool g_missed = false;

const char* VerdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::kMet: return "yes";
        case Verdict::kMissed: return "**no**";
        // kNone leaves the verdict cell empty.
        case Verdict::kNone: break;
    }
    return "";
}

}  // namespace

bool OpenMarkdown(const std::string& path) {
    if (path.empty()) return true;
    g_markdown = std::fopen(path.c_str(), "w");
    return g_markdown != nullptr;
}

void CloseMarkdown() {
    if (g_markdown != nullptr) std::fclose(g_markdown);
    g_markdown = nullptr;
}

void Section(const std::string& title) {
    std::printf("\n== %s\n", title.c_str());
    std::fflush(stdout);
    if (g_markdown != nullptr) std::fprintf(g_markdown, "| **%s** | | | |\n", title.c_str());
}

void Figure(const std::string& name, const std::string& value, const std::string& target, Verdict verdict) {
    if (verdict == Verdict::kMissed) g_missed = true;
    std::printf("  %-52s %-30s", name.c_str(), value.c_str());
    // The target is shown only when it is non-empty, and any verdict other than kMet reads MISSED
    // there, kNone included.
    if (!target.empty()) std::printf("  target %s: %s", target.c_str(), verdict == Verdict::kMet ? "met" : "MISSED");
    std::printf("\n");
    std::fflush(stdout);
    if (g_markdown != nullptr) {
        std::fprintf(g_markdown, "| %s | %s | %s | %s |\n", name.c_str(), value.c_str(), target.c_str(),
                     VerdictText(verdict));
        std::fflush(g_markdown);
    }
}

// Indents each line of the text on its own. A trailing newline adds no empty line, and empty text
// prints nothing.
void Note(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::printf("  %.*s\n", static_cast<int>(end - start), text.c_str() + start);
        start = end + 1;
    }
    std::fflush(stdout);
}

Verdict VerdictOf(bool met) { return met ? Verdict::kMet : Verdict::kMissed; }

std::string Format(const char* format, ...) {
    // Results longer than 511 characters are cut short by vsnprintf.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Ms(double seconds) { return Format("%.1f ms", seconds * 1e3); }

bool AnyTargetMissed() { return g_missed; }

}  // namespace vorev_line
