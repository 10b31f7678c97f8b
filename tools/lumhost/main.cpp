// lumhost (KESTRO.exe on Windows): drives the vorev library the way a
// process-control host does. See lumhost --help.
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "driver_log.h"
#include "exit_codes.h"
#include "help.h"
#include "options.h"
#include "output.h"
#include "platform.h"
#include "program_name.h"

namespace {

int ShowHelp(lumhost::Command topic) {
    return lumhost::WriteOut(lumhost::HelpText(topic)) ? lumhost::kExitDone : lumhost::kExitOutput;
}

int RunCommand(const lumhost::Options& options) {
    using namespace lumhost;
    switch (options.command) {
        case Command::kInfo: return RunInfo(options);
        case Command::kParse: return RunParse(options);
        case Command::kRead:
        case Command::kPoll: return RunRead(options);
        case Command::kWrite: return RunWrite(options);
        case Command::kDemo: return RunDemo(options);
        case Command::kNone:
        case Command::kHelp: break;
    }
    // ParseCommandLine never leaves kNone, so this is reached by kHelp alone and shows the general
    // help.
    return ShowHelp(Command::kNone);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lumhost;
    ReserveStandardStreams();
    SetProgramName(ProgramNameFrom(argc > 0 ? argv[0] : nullptr, ProgramName().c_str()));
    // Drops argv[0]; with argc 0 both ends are argv itself and the list is empty.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    Options options;
    std::string error;
    if (!ParseCommandLine(arguments, options, error)) {
        // One line, so that a wrapper's log shows the whole complaint.
        const bool hinted = error.find("--help") != std::string::npos;
        Message(hinted ? error : error + " (see " + ProgramName() + " --help)");
        return kExitUsage;
    }
    PrepareConsoleOutput();
    // --version answers before any help and before the stop handlers are installed.
    if (options.version) {
        return WriteOut(ProgramName() + " " + VOREV_VERSION + "\n") ? kExitDone : kExitOutput;
    }
    // "lumhost help poll" shows poll's help through helpTopic, and "lumhost poll --help" reaches
    // the same text through the command.
    if (options.command == Command::kHelp) return ShowHelp(options.helpTopic);
    if (options.help) return ShowHelp(options.command);

    // Stop handling, log verbosity and progress are set up only for a command that actually runs.
    InstallStopHandlers();
    SetLogVerbosity(options.verbosity);
    EnableProgress(StderrIsTerminal());
    const int status = RunCommand(options);
    // CommandEnded runs after every command, whatever status it returned.
    CommandEnded();
    return status;
}
