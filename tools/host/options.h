// lumhost's command line, parsed into a plain record; no side effects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumhost {

enum class Command { kNone, kHelp, kInfo, kParse, kRead, kPoll, kWrite, kDemo };
enum class Format { kTable, kCsv, kJson, kInflux };
// How csv and influx name a value: by the monitor line's point number
// ("p38"), or by the slot it fills ("v41").
enum class FieldNames { kPoints, kSlots };

constexpr int kUnset = -1;
constexpr std::int32_t kDefaultTimeoutUnits = 100;  // 1000 ms in the driver's 10 ms units
constexpr int kDefaultStation = 1;
constexpr double kDefaultIntervalSeconds = 10.0;

struct Options {
    Command command = Command::kNone;
    bool help = false;                   // --help given: show the command's help
    bool version = false;                // --version: the program's version, nothing else
    Command helpTopic = Command::kNone;  // "help COMMAND"
    std::string library;                 // empty: the driver built beside lumhost
    int verbosity = 0;                   // -v: driver log; -vv: also the telegram trace
    Format format = Format::kTable;
    FieldNames fields = FieldNames::kPoints;
    bool quiet = false;  // standard error: one line per failed read, nothing else on the way

    std::string address;                 // parse, write; the first of `addresses` for read and poll
    std::vector<std::string> addresses;  // read, poll: units of one station, read in turn
    std::string valueText;               // write
    float value = 0.0f;

    std::string device;  // read, poll and write: given, or --simulate brings one
    int baud = kUnset;   // kUnset: the driver's default
    int dataBits = kUnset;
    int stopBits = kUnset;  // driver code: 0 one, 1 one and a half, 2 two
    int parity = kUnset;    // driver code: 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::int32_t timeoutUnits = kDefaultTimeoutUnits;
    int station = kDefaultStation;
    int translator = kUnset;  // kUnset: keep the init file as it is
    std::string initDir;      // where the station's init file lives; empty: the working directory

    double intervalSeconds = kDefaultIntervalSeconds;
    long count = 0;  // poll: 0 = until Ctrl-C or end of input
    bool stdinTrigger = false;

    int simulate = kUnset;  // translator kind of the simulator; kUnset: none
    std::vector<std::string> simulatorOptions;
};

// Parses the arguments after the program name. False with a one-line
// `error` on a usage error.
bool ParseCommandLine(const std::vector<std::string>& arguments, Options& options, std::string& error);

const char* CommandName(Command command);

// Converts milliseconds to the driver's 10 ms units, rounding up.
std::int32_t TimeoutUnitsFromMilliseconds(long milliseconds);

}  // namespace lumhost
