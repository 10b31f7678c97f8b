#pragma once

#include <string>

// The driver's banner is code page 437 text; terminals want UTF-8.
std::string Cp437ToUtf8(const std::string& text);
