/*
 * Keeps the program's display name in a function-local static that starts as the built-in name and
 * is replaced only by SetProgramName; ProgramNameFrom derives a name from argv[0] by cutting every
 * directory (slash or backslash) and a ".exe" ending in any letter case.
 */
#include "program_name.h"

namespace lumhost {
namespace {

#if defined(_WIN32)
constexpr const char* kBuiltName = "KESTRO";
#else
constexpr const char* kBuiltName = "lumhost";
#endif

std::string& StoredName() {
    static std::string name = kBuiltName;
    return name;
}

bool EndsWithExe(const std::string& name) {
    // With four characters or fewer nothing would stand before ".exe", so ".exe" alone is kept as
    // the name.
    if (name.size() <= 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".exe";
}

}  // namespace

std::string ProgramNameFrom(const char* argv0, const char* fallback) {
    std::string name = argv0 != nullptr ? argv0 : "";
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (EndsWithExe(name)) name.resize(name.size() - 4);
    return name.empty() ? fallback : name;
}

void SetProgramName(const std::string& name) { StoredName() = name; }

const std::string& ProgramName() { return StoredName(); }

}  // namespace lumhost
