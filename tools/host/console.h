// Standard error: messages, driver log lines and, on a terminal, a progress
// line while the driver works. Standard output carries records only.
#pragma once

#include <string>

namespace lumhost {

// Ctrl-C, SIGTERM, Ctrl-Break, and on Windows the console window closed or
// the user logging off: the first one asks the command to end its station
// and stop (a second Ctrl-C ends the process at once).
void InstallStopHandlers();
bool StopRequested();
// The command has ended its station: a closing console may end the process.
void CommandEnded();

// Shows the progress line only when standard error is a terminal.
void EnableProgress(bool enabled);

// While muted nothing reaches standard error (--quiet: the driver's log and
// the hints of a failed read stay unshown; its one line comes afterwards).
void MuteMessages(bool muted);

// "NAME: text" on standard error, NAME as the program was started.
void Message(const std::string& text);
// Messages of the calling thread name `tag` after the program name
// ("NAME: station 2: text"); empty: none.
void SetThreadMessageTag(const std::string& tag);
// A line on standard error as it stands (the progress line is cleared first).
void ConsoleLine(const std::string& text);

// While the driver works: "| label  4.2 s", updated by a thread of its own,
// from a quarter second on; removed again by EndProgress.
void BeginProgress(const std::string& label);
void EndProgress();

}  // namespace lumhost
