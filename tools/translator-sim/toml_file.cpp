/*
 * Wraps toml++ parsing and file reading for the simulator's TOML files, so that every failure
 * becomes a "path:line: reason" string. ReadSmallFile loads the text and ParseTomlText turns it
 * into a table. At and OnlyKnownKeys let callers report bad values and unknown keys with the same
 * line prefix.
 */
#include "toml_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace translator_sim {
namespace {

// One megabyte, that is 1048576 bytes.
constexpr std::streamoff maxFileBytes = 1 << 20;

std::string Where(const std::string& path, const toml::source_region& region) {
    // Only the start line is reported; the column is dropped.
    return path + ":" + std::to_string(region.begin.line);
}

}  // namespace

bool ParseTomlText(std::string_view text, const std::string& path, toml::table& root, std::string& error) {
    try {
        root = toml::parse(text, path);
    } catch (const toml::parse_error& failure) {
        error = Where(path, failure.source()) + ": " + std::string(failure.description());
        return false;
    }
    return true;
}

bool ReadSmallFile(const std::string& path, std::string& text, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    // The whole file is copied before the size is checked, so the limit bounds what is kept, not
    // what is read.
    if (file.bad() || content.tellp() > maxFileBytes) {
        error = path + ": cannot read, or larger than a megabyte";
        return false;
    }
    text = content.str();
    return true;
}

std::string At(const std::string& path, const toml::node& node, const std::string& why) {
    return Where(path, node.source()) + ": " + why;
}

std::string At(const std::string& path, const toml::key& key, const std::string& why) {
    return Where(path, key.source()) + ": " + why;
}

bool OnlyKnownKeys(const toml::table& table, std::initializer_list<std::string_view> known, const std::string& path,
                   std::string& error) {
    for (const auto& [key, node] : table) {
        // Keys are compared exactly, so a key that differs only in case counts as unknown.
        if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
            error = At(path, key, "unknown key '" + std::string(key.str()) + "'");
            return false;
        }
    }
    return true;
}

}  // namespace translator_sim
