// lumhost's operating-system back end on Windows (see platform.h). The MinGW
// runtime of this build has no std::thread: Win32 threads, an event and a
// slim reader/writer lock stand in for it.
#include <io.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library_image.h"
#include "platform.h"

namespace lumhost {

// ---- library loading

std::string ExecutableDirectory() {
    char self[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return ".\\";
    const std::string path(self, length);
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? ".\\" : path.substr(0, slash + 1);
}

std::string DefaultLibraryPath() { return ExecutableDirectory() + "vorev.dll"; }

namespace {

std::string SystemMessage(DWORD error) {
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string message(text, length < sizeof text ? length : 0);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return (message.empty() ? std::string("system error") : message) + " (error " + std::to_string(error) + ")";
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool SameFolder(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(a[i])));
        const char y = b[i] == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(b[i])));
        if (x != y) return false;
    }
    return true;
}

std::string ExecutableName() {
    char self[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return "KESTRO.exe";
    return FileNameOf(std::string(self, length));
}

// Why `path` is no library to load, or empty when it may be: missing, not a
// file, or not a 32-bit Windows DLL by its headers.
std::string LibraryFileProblem(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            if (SameFolder(FolderOf(path), ExecutableDirectory())) {
                return "not found beside the program: place " + FileNameOf(path) + " in " + ExecutableDirectory() +
                       ", the folder of " + ExecutableName();
            }
            return "not found: " + path + " does not exist";
        }
        return "cannot be read: " + SystemMessage(error);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "not a 32-bit Windows DLL: it is a folder";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "cannot be read: " + SystemMessage(GetLastError());
    std::string head(kImageHeadSize, '\0');
    head.resize(std::fread(&head[0], 1, head.size(), file));
    std::fclose(file);
    const std::string problem = Win32DllProblem(head);
    if (!problem.empty()) return "not a 32-bit Windows DLL: it is " + problem;
    return std::string();
}

}  // namespace

void* LoadLibraryEntry(const std::string& path, const char* name, std::string& error) {
    error = LibraryFileProblem(path);
    if (!error.empty()) return nullptr;
    // No message boxes from the loader: this is a console program.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        const DWORD failure = GetLastError();
        error = "the system could not load it: " + SystemMessage(failure);
        // The driver imports err from KESTRO.exe: the loader binds it to this
        // executable only when it carries that name.
        const std::string self = ExecutableName();
        if ((failure == ERROR_MOD_NOT_FOUND || failure == ERROR_PROC_NOT_FOUND) &&
            _stricmp(self.c_str(), "KESTRO.exe") != 0) {
            error +=
                "; the driver takes its log function from a program named KESTRO.exe, and this one is named " + self;
        }
        return nullptr;
    }
    FARPROC entry = GetProcAddress(module, name);
    if (entry == nullptr) {
        error = std::string("it lacks ") + name + ": a Windows DLL, but not the vorev driver";
        FreeLibrary(module);
        return nullptr;
    }
    return reinterpret_cast<void*>(entry);
}

// ---- standard streams and the terminal

void ReserveStandardStreams() {}

namespace {

UINT g_previousOutputCodePage = 0;

// The console belongs to the shell that started us: its code page is given back.
void RestoreConsoleOutput() {
    if (g_previousOutputCodePage != 0) SetConsoleOutputCP(g_previousOutputCodePage);
}

}  // namespace

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

void PrepareConsoleOutput() {
    // Labels and the banner are written as UTF-8.
    if (_isatty(_fileno(stdout)) == 0 && _isatty(_fileno(stderr)) == 0) return;
    const UINT previous = GetConsoleOutputCP();
    if (previous == 0 || previous == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
    g_previousOutputCodePage = previous;
    std::atexit(&RestoreConsoleOutput);
}

// ---- interruption

namespace {

volatile LONG g_interrupted = 0;

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    // A second Ctrl-C goes to the default handler, which ends the process.
    return InterlockedExchange(&g_interrupted, 1) == 0 ? TRUE : FALSE;
}

}  // namespace

void InstallInterruptHandler() { SetConsoleCtrlHandler(&OnConsoleControl, TRUE); }

bool Interrupted() { return InterlockedCompareExchange(&g_interrupted, 0, 0) != 0; }

// ---- time and threads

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

void SleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

void LockConsole() { AcquireSRWLockExclusive(&g_console); }

void UnlockConsole() { ReleaseSRWLockExclusive(&g_console); }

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

// ---- files and processes

// Windows device names (COM7, \\.\COM12) are not files: nothing to follow.
std::string CanonicalPath(const std::string&) { return std::string(); }

bool MakeSymbolicLink(const std::string&, const std::string&) { return false; }

void RemoveSymbolicLink(const std::string&) {}

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

std::string CurrentDirectory() {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, path);
    if (length == 0 || length >= MAX_PATH) return ".";
    return std::string(path, length);
}

// ---- devices

DeviceCheck CheckDevice(const std::string& name) {
    DeviceCheck check;
    // A const handle value, as meant: HANDLE is opaque and never dereferenced.
    // NOLINTNEXTLINE(misc-misplaced-const)
    const HANDLE device = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device != INVALID_HANDLE_VALUE) {
        CloseHandle(device);
        return check;
    }
    const DWORD error = GetLastError();
    check.fault = Win32Fault(error);
    check.detail = SystemMessage(error);
    return check;
}

// ---- translator simulator

bool SimulatorAvailable() { return false; }

bool StartSimulator(const std::string&, const std::vector<std::string>&, SimulatorRun&, std::string& error) {
    error = "the translator simulator runs on Linux only (under Wine, map a COM port to its pseudo-terminal)";
    return false;
}

void StopSimulator(SimulatorRun&) {}

}  // namespace lumhost
