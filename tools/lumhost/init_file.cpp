/*
 * Reads and, when asked, rewrites a station's init file so that its text selects the wanted
 * translator kind. PrepareInitFile builds the path from the directory and InitFileName, and reads
 * the current contents with ReadSmallFile. It rewrites the file with InitFileText only when those
 * contents differ. The returned InitFile tells whether the file existed, was written, or could not
 * be written.
 */
#include "init_file.h"

#include <cstdio>

namespace lumhost {
namespace {

// Init files are a line or two; anything longer is not one lumhost wrote.
constexpr std::size_t kMaxCompared = 4096;

bool ReadSmallFile(const std::string& path, std::string& text, bool& exists) {
    text.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    exists = file != nullptr;
    if (file == nullptr) return false;
    char buffer[512];
    std::size_t got = 0;
    // Stops once more than kMaxCompared bytes are held, so an oversized file is read only a little
    // past the limit; it cannot equal the short wanted text anyway.
    while (text.size() <= kMaxCompared && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return true;
}

}  // namespace

std::string InitFileName(int station) {
    char name[32];
    // "%.2d" pads to at least two digits: 1 gives "vorEV01.int", 123 gives "vorEV123.int".
    std::snprintf(name, sizeof name, "vorEV%.2d.int", station);
    return name;
}

std::string InitFileText(int translator) { return "Plc Address = " + std::to_string(translator == 1 ? 1 : 0) + "\n"; }

const char* TranslatorName(int translator) { return translator == 1 ? "TRANSLATOR XL" : "YORK TALK comms TRANSLATOR"; }

InitFile PrepareInitFile(const std::string& directory, int station, int translator) {
    InitFile file;
    file.path = directory.empty() ? InitFileName(station) : directory + "/" + InitFileName(station);
    std::string text;
    ReadSmallFile(file.path, text, file.existed);
    if (translator < 0) return file;
    const std::string wanted = InitFileText(translator);
    // An existing file with exactly the wanted text is left untouched, so written stays false.
    if (file.existed && text == wanted) return file;
    std::FILE* out = std::fopen(file.path.c_str(), "wb");
    if (out == nullptr) {
        file.error = "cannot write " + file.path;
        return file;
    }
    const bool complete = std::fwrite(wanted.data(), 1, wanted.size(), out) == wanted.size();
    // fclose is checked as well, since buffered data can fail to reach the file only when it is
    // closed.
    if (std::fclose(out) != 0 || !complete) {
        file.error = "cannot write " + file.path;
        return file;
    }
    file.written = true;
    return file;
}

}  // namespace lumhost
