// The simulator's TOML files (scenario, state): parsed with toml++, and every
// complaint given as "FILE:LINE: reason".
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace translator_sim {

// Parses text read from path; on failure error holds path, line and reason.
bool ParseTomlText(std::string_view text, const std::string& path, toml::table& root, std::string& error);
// Reads a whole file of at most a megabyte.
bool ReadSmallFile(const std::string& path, std::string& text, std::string& error);

// "path:LINE: why", the line where node starts.
std::string At(const std::string& path, const toml::node& node, const std::string& why);
std::string At(const std::string& path, const toml::key& key, const std::string& why);

// False, with the first unknown key in error, when table holds a key not in known.
bool OnlyKnownKeys(const toml::table& table, std::initializer_list<std::string_view> known, const std::string& path,
                   std::string& error);

}  // namespace translator_sim
