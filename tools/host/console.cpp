#include "console.h"
#include "program_name.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform.h"

namespace lumhost {
namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kTickMs = 100;
constexpr double kShowAfterSeconds = 0.25;
constexpr char kSpinner[] = "|/-\\";

// Touched by the ticker thread and the main thread, always under the
// console lock.
struct ProgressLine {
    bool enabled = false;
    std::string label;
    Clock::time_point started{};
    std::size_t drawnWidth = 0;   // 0: nothing on the screen
    bool interruptShown = false;  // the terminal's "^C" echo is accounted for
    unsigned frame = 0;
    Ticker* ticker = nullptr;
};

// Its members' default constructors allocate nothing.
ProgressLine g_progress;  // NOLINT(cert-err58-cpp)
bool g_muted = false;     // under the console lock

// A terminal echoes Ctrl-C as "^C" where the cursor stands: after the
// progress line, or at the start of an empty one. Called with the console
// lock held.
void AccountForInterruptEcho() {
    if (!g_progress.enabled || g_progress.interruptShown || !StopRequested()) return;
    g_progress.interruptShown = true;
    if (g_progress.drawnWidth > 0) {
        g_progress.drawnWidth += 2;
    } else {
        std::fputs("\r", stderr);  // the next line writes over it
    }
}

// Called with the console lock held.
void ClearProgressLocked() {
    AccountForInterruptEcho();
    if (g_progress.drawnWidth == 0) return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(g_progress.drawnWidth), "");
    std::fflush(stderr);
    g_progress.drawnWidth = 0;
}

void DrawProgress(void*) {
    LockConsole();
    AccountForInterruptEcho();
    const double elapsed = std::chrono::duration<double>(Clock::now() - g_progress.started).count();
    if (elapsed >= kShowAfterSeconds && !g_progress.label.empty()) {
        char line[256];
        const int width = std::snprintf(line, sizeof line, "%c %s  %.1f s", kSpinner[g_progress.frame++ % 4],
                                        g_progress.label.c_str(), elapsed);
        const std::size_t drawn = width < 0 ? 0 : std::min(static_cast<std::size_t>(width), sizeof line - 1);
        // Pad over a longer line drawn before.
        std::fprintf(stderr, "\r%s%*s", line,
                     static_cast<int>(g_progress.drawnWidth > drawn ? g_progress.drawnWidth - drawn : 0), "");
        std::fflush(stderr);
        g_progress.drawnWidth = std::max(drawn, g_progress.drawnWidth);
    }
    UnlockConsole();
}

#if defined(_WIN32)
// Windows ends the process when the handler of a console close returns, and
// about 5 s after the event in any case: the handler holds it until the
// command has ended its station, or until shortly before that limit.
constexpr DWORD kCloseWaitMs = 4500;
volatile LONG g_closing = 0;
HANDLE g_commandEnded = nullptr;

BOOL WINAPI OnConsoleClose(DWORD event) {
    if (event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) return FALSE;
    InterlockedExchange(&g_closing, 1);
    if (g_commandEnded != nullptr) WaitForSingleObject(g_commandEnded, kCloseWaitMs);
    return TRUE;
}
#endif

}  // namespace

void InstallStopHandlers() {
    InstallInterruptHandler();  // Ctrl-C and Ctrl-Break; SIGINT and SIGTERM on Linux
#if defined(_WIN32)
    g_commandEnded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Called before the handler above, which leaves these events alone.
    SetConsoleCtrlHandler(&OnConsoleClose, TRUE);
#endif
}

bool StopRequested() {
#if defined(_WIN32)
    if (InterlockedCompareExchange(&g_closing, 0, 0) != 0) return true;
#endif
    return Interrupted();
}

void CommandEnded() {
#if defined(_WIN32)
    if (g_commandEnded != nullptr) SetEvent(g_commandEnded);
#endif
}

void EnableProgress(bool enabled) { g_progress.enabled = enabled; }

namespace {
// What every message of this thread names after the program: a gateway's
// station thread names its station.
thread_local std::string t_messageTag;  // NOLINT(cert-err58-cpp)
}  // namespace

void SetThreadMessageTag(const std::string& tag) { t_messageTag = tag; }

void Message(const std::string& text) {
    ConsoleLine(ProgramName() + ": " + (t_messageTag.empty() ? std::string() : t_messageTag + ": ") + text);
}

void MuteMessages(bool muted) {
    LockConsole();
    g_muted = muted;
    UnlockConsole();
}

void ConsoleLine(const std::string& text) {
    LockConsole();
    if (g_muted) {
        UnlockConsole();
        return;
    }
    ClearProgressLocked();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    UnlockConsole();
}

void BeginProgress(const std::string& label) {
    if (!g_progress.enabled) return;
    EndProgress();
    LockConsole();
    g_progress.label = label;
    g_progress.started = Clock::now();
    g_progress.frame = 0;
    UnlockConsole();
    g_progress.ticker = StartTicker(&DrawProgress, nullptr, kTickMs);
}

void EndProgress() {
    if (g_progress.ticker == nullptr) return;
    StopTicker(g_progress.ticker);
    g_progress.ticker = nullptr;
    LockConsole();
    ClearProgressLocked();
    g_progress.label.clear();
    UnlockConsole();
}

}  // namespace lumhost
