// The MinGW runtime of this build has no std::thread: Win32 threads, an
// event and a slim reader/writer lock do the same.
#include <windows.h>

#include "platform.h"

namespace lumhost {

struct Ticker {
    void (*tick)(void*) = nullptr;
    void* argument = nullptr;
    DWORD intervalMs = 0;
    HANDLE stop = nullptr;
    HANDLE thread = nullptr;
};

namespace {

SRWLOCK g_console = SRWLOCK_INIT;

// A tick blocked on a stalled console must not hold up the end of the
// command: after this long the thread is left to itself.
constexpr DWORD kStopBoundMs = 10000;

DWORD WINAPI RunTicker(LPVOID parameter) {
    auto* ticker = static_cast<Ticker*>(parameter);
    while (WaitForSingleObject(ticker->stop, ticker->intervalMs) == WAIT_TIMEOUT) {
        ticker->tick(ticker->argument);
    }
    return 0;
}

}  // namespace

void SleepMilliseconds(unsigned milliseconds) {
    Sleep(milliseconds);
}

void LockConsole() {
    AcquireSRWLockExclusive(&g_console);
}

void UnlockConsole() {
    ReleaseSRWLockExclusive(&g_console);
}

Ticker* StartTicker(void (*tick)(void*), void* argument, unsigned intervalMs) {
    auto* ticker = new Ticker;
    ticker->tick = tick;
    ticker->argument = argument;
    ticker->intervalMs = intervalMs;
    ticker->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (ticker->stop != nullptr) ticker->thread = CreateThread(nullptr, 0, &RunTicker, ticker, 0, nullptr);
    if (ticker->thread == nullptr) {
        if (ticker->stop != nullptr) CloseHandle(ticker->stop);
        delete ticker;
        return nullptr;
    }
    return ticker;
}

void StopTicker(Ticker* ticker) {
    if (ticker == nullptr) return;
    SetEvent(ticker->stop);
    if (WaitForSingleObject(ticker->thread, kStopBoundMs) != WAIT_OBJECT_0) return;  // left allocated for the thread
    CloseHandle(ticker->thread);
    CloseHandle(ticker->stop);
    delete ticker;
}

}  // namespace lumhost
