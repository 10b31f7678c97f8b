#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform.h"

namespace lumhost {
namespace {

UINT g_previousOutputCodePage = 0;

// The console belongs to the shell that started us: its code page is given back.
void RestoreConsoleOutput() {
    if (g_previousOutputCodePage != 0) SetConsoleOutputCP(g_previousOutputCodePage);
}

}  // namespace

bool StderrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

void PrepareConsoleOutput() {
    // Labels and the banner are written as UTF-8.
    if (_isatty(_fileno(stdout)) == 0 && _isatty(_fileno(stderr)) == 0) return;
    const UINT previous = GetConsoleOutputCP();
    if (previous == 0 || previous == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
    g_previousOutputCodePage = previous;
    std::atexit(&RestoreConsoleOutput);
}

}  // namespace lumhost
