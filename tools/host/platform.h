// What lumhost needs from the operating system: one back end per platform,
// platform_posix.cpp on Linux and platform_win32.cpp on Windows.
#pragma once

#include <string>
#include <vector>

#include "device_fault.h"

namespace lumhost {

// ---- library loading
// The directory of the running executable, with a trailing separator.
std::string ExecutableDirectory();
// The driver library lumhost loads without --library: the one beside the
// executable (libvorev.so / vorev.dll); on Linux, when there is none there,
// the installed one by its soname through the loader's normal search.
std::string DefaultLibraryPath();
// Loads the library at `path` and returns the address of its export `name`;
// nullptr with `error` set when either fails. The library stays loaded.
void* LoadLibraryEntry(const std::string& path, const char* name, std::string& error);

// ---- standard streams and the terminal
// Keeps descriptors 0 to 2 taken, so that a pipe or device opened later never
// becomes standard output by chance (a record would go to the simulator or
// the line): a closed one is opened on the null device for reading only,
// where a write fails as it would on the closed stream. Windows: nothing.
void ReserveStandardStreams();
bool StderrIsTerminal();
// Makes the console show UTF-8 where it has to be told (Windows).
void PrepareConsoleOutput();

// ---- interruption
// Ctrl-C (and SIGTERM on Linux): the first one sets the flag and lets the
// running driver call finish so the station can be ended cleanly; a second
// one ends the process at once. Writing to a closed pipe does not kill the
// process: the write fails instead.
void InstallInterruptHandler();
bool Interrupted();

// ---- time and threads
void SleepMilliseconds(unsigned milliseconds);
// One lock for everything written to standard error while a ticker runs.
void LockConsole();
void UnlockConsole();
// Calls tick(argument) every intervalMs on a thread of its own until
// StopTicker, which waits for the thread to end.
struct Ticker;
Ticker* StartTicker(void (*tick)(void*), void* argument, unsigned intervalMs);
void StopTicker(Ticker* ticker);

// ---- files and processes
// The canonical path of an existing file (symbolic links followed); empty
// when it does not exist or the platform has no such notion.
std::string CanonicalPath(const std::string& path);
// A symbolic link `link` to `target`; false when it cannot be made.
bool MakeSymbolicLink(const std::string& target, const std::string& link);
void RemoveSymbolicLink(const std::string& link);
long ProcessId();
std::string CurrentDirectory();

// ---- devices
// Opens the device the driver was given `name` for as the driver does, after
// the driver failed to, to find out why: on Linux the path the driver opens,
// then open, flock and tcgetattr, and for a busy device the processes that
// have it open (/proc); on Windows CreateFileA. Never holds the device
// (closed at once) and never waits on it (non-blocking open and lock).
DeviceCheck CheckDevice(const std::string& name);

// ---- translator simulator (Linux only)
struct SimulatorRun {
    long pid = -1;
    int stdinPipe = -1;
    int stdoutPipe = -1;
    std::string device;  // as the simulator announced it
};
// Starts `executable` with `arguments` and --exit-on-stdin-eof in a process
// group of its own (Ctrl-C on the terminal leaves it to lumhost to end), and
// waits, bounded, for its "device: PATH" line.
bool StartSimulator(const std::string& executable, const std::vector<std::string>& arguments, SimulatorRun& run,
                    std::string& error);
// Closes its standard input (it ends on that), then SIGTERM and SIGKILL
// after bounds.
void StopSimulator(SimulatorRun& run);
bool SimulatorAvailable();

}  // namespace lumhost
