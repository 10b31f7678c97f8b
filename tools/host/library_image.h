// What a file offered as the driver library is, judged from its first bytes
// before the system loader is asked to load it: the loader's own errors
// ("%1 is not a valid Win32 application") do not say what is wrong.
#pragma once

#include <cstddef>
#include <string>

namespace lumhost {

// How many leading bytes of the file Win32DllProblem needs at most; a
// shorter file is judged by what it has.
constexpr std::size_t kImageHeadSize = 4096;

// Empty when `head` (the file's first bytes) starts a 32-bit x86 Windows DLL;
// otherwise what the file is instead ("a 64-bit (x64) Windows DLL", "a
// Windows program, not a DLL", "not a Windows program or DLL at all", ...).
std::string Win32DllProblem(const std::string& head);

}  // namespace lumhost
