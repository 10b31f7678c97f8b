// The host's err for every test program and benchmark, exported from its
// executable as a host exports it: on Linux the driver looks it up by name, on
// Windows it imports it from KESTRO.exe. err counts every line and keeps them
// as the program chose (every line, each thread's last ones, or none); a
// program can also check each call, watch each line as it comes, and bracket
// each call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorev_test {

struct LogEntry {
    int level;
    std::string format;
    std::string text;
};

enum class LogKeeping {
    // Every line, in order, for the whole process (the default).
    kEveryLine,
    // Only each thread's last kKeptLines lines, in a fixed ring: a run of
    // hours logs without growing, and a failing station can still show what
    // it said itself.
    kRecentLinesPerThread,
    // No line: each is formatted, counted and shown to the observer, then
    // dropped, as by a host that throws its log away. For measuring the
    // driver rather than the keeping: err neither allocates nor locks.
    kCountOnly,
};
void KeepLog(LogKeeping keeping);

// Sees every call before err formats it: `format` as the driver passed it,
// possibly null (err then keeps an empty line). nullptr sets none.
using FormatCheck = void (*)(int level, const char* format);
void CheckFormats(FormatCheck check);

// Sees every line before it is kept: `text` formatted and cut to 4095
// characters, `length` the formatted length before the cut (-1 when the line
// could not be formatted). nullptr sets none.
using LineObserver = void (*)(int level, const char* text, int length);
void ObserveLines(LineObserver observer);

// Called on the calling thread as err begins (`entering` true) and as it
// returns (false), around everything err does, the check and the observer
// included. For a program that tells the host's share of a call into the
// driver from the driver's own (the CPU benchmarks count what err allocates
// as the host's). nullptr sets none.
using CallBracket = void (*)(bool entering);
void BracketCalls(CallBracket bracket);

// What LogKeeping::kEveryLine kept, from line `from` on.
std::vector<LogEntry> CapturedLog(std::size_t from = 0);
std::vector<std::string> CapturedTexts(std::size_t from = 0);
std::size_t CapturedSize();
// Index of the first line at or after `from` whose text holds `part`, or
// CapturedSize() when none does.
std::size_t FindCaptured(std::size_t from, const std::string& part);
// Writes every kept line as "[level] text"; false when the file cannot be written.
bool SaveCapturedLog(const std::string& path);
void ClearLog();

// Lines err received since the start, whatever it kept.
std::uint64_t LoggedLineCount();

// What LogKeeping::kRecentLinesPerThread kept: the calling thread's last lines
// (at most kKeptLines), oldest first, each as "[level] text" cut to 199
// characters.
constexpr int kKeptLines = 120;
std::string RecentLinesOfThisThread();
void ClearLinesOfThisThread();

}  // namespace vorev_test
