/*
 * Turns lumhost's argument list into an Options value or one error line. ParseCommandLine walks
 * the arguments once. Positional ones go to TakePositional, which fills the command, then the
 * address, then write's value. Options are looked up in kOptionSpecs, take their value after '='
 * or from the next argument, and are checked and stored by Apply. CheckComplete then tests the
 * given option names against the command, so options may come before or after the command name;
 * write's value text is parsed last.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

namespace lumhost {
namespace {

constexpr long kMaxTimeoutMs = 600000;  // ten minutes
constexpr double kMaxIntervalSeconds = 86400.0;
constexpr long kMaxCount = 1000000000L;
constexpr long kMaxStation = 65535;  // WarmStart takes the station as 16 bits
constexpr long kMaxBaud = 65535;     // the driver's baud field has 16 bits

// Bit of each command, for the commands an option belongs to.
constexpr unsigned Bit(Command command) { return 1u << static_cast<unsigned>(command); }
// All bits set, so --library is accepted with every command, help and info included.
constexpr unsigned kEveryCommand = ~0u;
constexpr unsigned kStationCommands =
    Bit(Command::kParse) | Bit(Command::kRead) | Bit(Command::kPoll) | Bit(Command::kWrite) | Bit(Command::kDemo);
constexpr unsigned kLineCommands = Bit(Command::kRead) | Bit(Command::kPoll) | Bit(Command::kWrite);
// The simulator replaces the line, so simulator options belong to the line commands and to demo.
constexpr unsigned kSimulatedCommands = kLineCommands | Bit(Command::kDemo);
constexpr unsigned kRecordCommands = Bit(Command::kParse) | Bit(Command::kRead) | Bit(Command::kPoll);

struct OptionSpec {
    const char* name;
    bool takesValue;
    unsigned commands;
    const char* belongsTo;  // for the usage error
};

// FindOption matches names exactly, so every option must be spelt in full; -h, --help, -v, -vv,
// --verbose and "--" are handled in ParseCommandLine before this table is consulted.
constexpr OptionSpec kOptionSpecs[] = {
    {"--library", true, kEveryCommand, ""},
    {"--format", true, kRecordCommands, "parse, read and poll"},
    {"--device", true, kLineCommands, "read, poll and write"},
    {"--baud", true, kLineCommands, "read, poll and write"},
    {"--data-bits", true, kLineCommands, "read, poll and write"},
    {"--stop-bits", true, kLineCommands, "read, poll and write"},
    {"--parity", true, kLineCommands, "read, poll and write"},
    {"--timeout-ms", true, kSimulatedCommands, "read, poll, write and demo"},
    {"--station", true, kStationCommands, "parse, read, poll, write and demo"},
    {"--translator", true, kStationCommands & ~Bit(Command::kDemo), "parse, read, poll and write"},
    {"--interval", true, Bit(Command::kPoll), "poll"},
    {"--count", true, Bit(Command::kPoll), "poll"},
    {"--stdin-trigger", false, Bit(Command::kPoll), "poll"},
    {"--simulate", false, kSimulatedCommands, "read, poll, write and demo"},
    {"--sim-option", true, kSimulatedCommands, "read, poll, write and demo"},
};

const OptionSpec* FindOption(const std::string& name) {
    for (const OptionSpec& entry : kOptionSpecs) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

bool ParseInteger(const std::string& text, long low, long high, long& value) {
    // Only digits are allowed, so signs, spaces and hex are refused before strtol. A value past
    // long's range is caught by ERANGE. Example: "0600000" gives 600000 and passes for
    // --timeout-ms.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    value = std::strtol(text.c_str(), nullptr, 10);
    return errno == 0 && value >= low && value <= high;
}

bool ParseSeconds(const std::string& text, double& value) {
    // No sign or exponent is allowed. "1.2.3" stops strtod at the second point and fails the end
    // check; "." converts nothing and fails it too.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(value) && value >= 0.0 && value <= kMaxIntervalSeconds;
}

bool ParseValue(const std::string& text, float& value) {
    std::string lower;
    for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // on and off, in any case, become 1 and 0 before any number parsing.
    if (lower == "on") {
        value = 1.0f;
        return true;
    }
    if (lower == "off") {
        value = 0.0f;
        return true;
    }
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtof(text.c_str(), &end);
    // The whole text must convert. "1e50" overflows float, so ERANGE or a non-finite result
    // refuses it; "-2.5" gives -2.5f.
    return end != nullptr && *end == '\0' && errno == 0 && std::isfinite(value);
}

bool ParseFormat(const std::string& text, Format& format) {
    if (text == "table")
        format = Format::kTable;
    else if (text == "csv")
        format = Format::kCsv;
    else if (text == "json")
        format = Format::kJson;
    else if (text == "influx")
        format = Format::kInflux;
    else
        return false;
    return true;
}

bool ParseParity(const std::string& text, int& parity) {
    // The index is the code: "even" and "2" both give 2.
    static const char* const kNames[] = {"none", "odd", "even", "mark", "space"};
    for (int code = 0; code < 5; ++code) {
        if (text == kNames[code] || text == std::to_string(code)) {
            parity = code;
            return true;
        }
    }
    return false;
}

bool ParseStopBits(const std::string& text, int& code) {
    // The driver's stop-bit codes are 0, 1 and 2 for 1, 1.5 and 2 bits.
    if (text == "1")
        code = 0;
    else if (text == "1.5")
        code = 1;
    else if (text == "2")
        code = 2;
    else
        return false;
    return true;
}

bool CommandFromName(const std::string& name, Command& command) {
    // kNone is not listed, so an empty argument is reported as an unknown command.
    static const Command kCommands[] = {Command::kHelp, Command::kInfo,  Command::kParse, Command::kRead,
                                        Command::kPoll, Command::kWrite, Command::kDemo};
    for (Command candidate : kCommands) {
        if (name == CommandName(candidate)) {
            command = candidate;
            return true;
        }
    }
    return false;
}

// A negative number given as the value of write, such as -2.5.
bool LooksLikeNegativeNumber(const std::string& text) {
    // "-2.5" and "-.5" qualify; "-e" and "--x" do not.
    return text.size() >= 2 && text[0] == '-' && ((text[1] >= '0' && text[1] <= '9') || text[1] == '.');
}

// name has already been found in kOptionSpecs, so each branch handles one table entry. A value
// that fails leaves error set and returns false before given records the name.
bool Apply(const std::string& name, const std::string& value, Options& options, std::string& error) {
    long number = 0;
    if (name == "--library") {
        if (value.empty()) {
            error = "--library needs a path";
            return false;
        }
        options.library = value;
    } else if (name == "--format") {
        if (!ParseFormat(value, options.format)) {
            error = "--format takes table, csv, json or influx";
            return false;
        }
    } else if (name == "--device") {
        if (value.empty()) {
            error = "--device needs a device name, e.g. /dev/ttyUSB0 or COM1";
            return false;
        }
        options.device = value;
    } else if (name == "--baud") {
        if (!ParseInteger(value, 1, kMaxBaud, number)) {
            error = "--baud takes 1 to 65535 bits per second (the driver keeps the rate in 16 bits)";
            return false;
        }
        options.baud = static_cast<int>(number);
    } else if (name == "--data-bits") {
        if (!ParseInteger(value, 5, 8, number)) {
            error = "--data-bits takes 5, 6, 7 or 8";
            return false;
        }
        options.dataBits = static_cast<int>(number);
    } else if (name == "--stop-bits") {
        if (!ParseStopBits(value, options.stopBits)) {
            error = "--stop-bits takes 1, 1.5 or 2";
            return false;
        }
    } else if (name == "--parity") {
        if (!ParseParity(value, options.parity)) {
            error = "--parity takes none, odd, even, mark or space (or 0 to 4)";
            return false;
        }
    } else if (name == "--timeout-ms") {
        if (!ParseInteger(value, 0, kMaxTimeoutMs, number)) {
            error = "--timeout-ms takes 0 to 600000 milliseconds";
            return false;
        }
        // --timeout-ms is stored in 10 ms units, rounded up.
        options.timeoutUnits = TimeoutUnitsFromMilliseconds(number);
    } else if (name == "--station") {
        if (!ParseInteger(value, 0, kMaxStation, number)) {
            error = "--station takes a station number from 0 to 65535";
            return false;
        }
        options.station = static_cast<int>(number);
    } else if (name == "--translator") {
        if (value != "0" && value != "1") {
            error = "--translator takes 0 (YORK TALK comms TRANSLATOR) or 1 (TRANSLATOR XL)";
            return false;
        }
        options.translator = value == "1" ? 1 : 0;
    } else if (name == "--interval") {
        if (!ParseSeconds(value, options.intervalSeconds)) {
            error = "--interval takes seconds from 0 to 86400, e.g. 10 or 0.5";
            return false;
        }
    } else if (name == "--count") {
        if (!ParseInteger(value, 1, kMaxCount, number)) {
            error = "--count takes a number of reads from 1";
            return false;
        }
        options.count = number;
    } else if (name == "--stdin-trigger") {
        // This option takes no value, so value is empty here.
        options.stdinTrigger = true;
    } else if (name == "--simulate") {
        if (value != "0" && value != "1") {
            error = "--simulate takes 0 (YORK TALK comms TRANSLATOR) or 1 (TRANSLATOR XL)";
            return false;
        }
        options.simulate = value == "1" ? 1 : 0;
    } else if (name == "--sim-option") {
        if (value.empty()) {
            error = "--sim-option needs an option of translator-sim, e.g. --sim-option=--fault=list:silent";
            return false;
        }
        // Each --sim-option is kept in order; repeats add more options instead of replacing the
        // last.
        options.simulatorOptions.push_back(value);
    }
    return true;
}

// The first positional names the command. help takes one topic. parse, read, poll and write take
// an address, and write also takes a value. Any further positional, or any positional for info or
// demo, is an error.
bool TakePositional(const std::string& argument, Options& options, std::string& error) {
    if (options.command == Command::kNone) {
        if (!CommandFromName(argument, options.command)) {
            error = "unknown command '" + argument + "' (commands: info, parse, read, poll, write, demo, help)";
            return false;
        }
        return true;
    }
    switch (options.command) {
        case Command::kHelp:
            // A second topic, or a name that is not a command, falls through to the error.
            if (options.helpTopic == Command::kNone && CommandFromName(argument, options.helpTopic)) return true;
            error = "help takes one command name, e.g. lumhost help poll";
            return false;
        case Command::kParse:
        case Command::kRead:
        case Command::kPoll:
        case Command::kWrite:
            if (options.address.empty()) {
                options.address = argument;
                return true;
            }
            if (options.command == Command::kWrite && options.valueText.empty()) {
                options.valueText = argument;
                return true;
            }
            break;
        default: break;
    }
    error = "unexpected argument '" + argument + "' for " + CommandName(options.command) + " (see lumhost " +
            CommandName(options.command) + " --help)";
    return false;
}

// Runs after every argument has been taken, so "lumhost --baud 9600 read M101" is checked against
// read. Option membership is checked even with --help. The tests for address and value are skipped
// for help, info and --help.
bool CheckComplete(const Options& options, const std::set<std::string>& given, std::string& error) {
    for (const std::string& name : given) {
        const OptionSpec* entry = FindOption(name);
        if (entry != nullptr && (entry->commands & Bit(options.command)) == 0) {
            error = name + " is an option of " + entry->belongsTo + ", not of " + CommandName(options.command);
            return false;
        }
    }
    if (options.help || options.command == Command::kHelp || options.command == Command::kInfo) return true;
    const std::string command = CommandName(options.command);
    // demo brings its own tags, so it alone runs without an address.
    if (options.command != Command::kDemo && options.address.empty()) {
        error = command + " needs a tag address, e.g. lumhost " + command +
                (options.command == Command::kWrite ? " C109 45.5" : " M101");
        return false;
    }
    if (options.command == Command::kWrite) {
        if (options.valueText.empty()) {
            error = "write needs a value after the address, e.g. lumhost write C109 45.5 or lumhost write C101 on";
            return false;
        }
    }
    if (options.command == Command::kParse && options.format != Format::kTable && options.format != Format::kJson) {
        error = "parse shows a table or json";
        return false;
    }
    // simulate is set only by --simulate, so kUnset tells that it was not given.
    if (given.count("--device") != 0 && options.simulate != kUnset) {
        error = "--device and --simulate exclude each other: the simulator brings its own device";
        return false;
    }
    if (given.count("--interval") != 0 && options.stdinTrigger) {
        error = "--interval and --stdin-trigger exclude each other: each input line takes one sample";
        return false;
    }
    return true;
}

}  // namespace

const char* CommandName(Command command) {
    switch (command) {
        case Command::kNone: return "";
        case Command::kHelp: return "help";
        case Command::kInfo: return "info";
        case Command::kParse: return "parse";
        case Command::kRead: return "read";
        case Command::kPoll: return "poll";
        case Command::kWrite: return "write";
        case Command::kDemo: return "demo";
    }
    return "";
}

// Rounds up to 10 ms units: 1 and 10 give 1, 15 gives 2, 600000 gives 60000; 0 stays 0.
std::int32_t TimeoutUnitsFromMilliseconds(long milliseconds) {
    if (milliseconds <= 0) return 0;
    return static_cast<std::int32_t>((milliseconds + 9) / 10);
}

bool ParseCommandLine(const std::vector<std::string>& arguments, Options& options, std::string& error) {
    // Starts from defaults, so no field of an earlier parse into the same Options carries over.
    options = Options{};
    std::set<std::string> given;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Lets "write C109 -2.5" treat -2.5 as the value and not as an unknown option. This holds
        // only while the address is set and the value is still empty.
        const bool writeValueNext = options.command == Command::kWrite && !options.address.empty() &&
                                    options.valueText.empty() && LooksLikeNegativeNumber(argument);
        // Empty arguments and a lone "-" are positional; after "--", every argument is.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-" || writeValueNext) {
            if (!TakePositional(argument, options, error)) return false;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            options.help = true;
            continue;
        }
        if (argument == "-v" || argument == "--verbose") {
            ++options.verbosity;
            continue;
        }
        // "-vv" counts as two; other combined short flags, such as "-hv", fall through to the
        // unknown-option error.
        if (argument == "-vv") {
            options.verbosity += 2;
            continue;
        }
        std::string name = argument;
        std::string value;
        // Splits at the first '=': "--sim-option=--fault=list:silent" gives the name
        // "--sim-option" and the value "--fault=list:silent".
        const std::size_t equals = name.find('=');
        const bool inlineValue = equals != std::string::npos;
        if (inlineValue) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        const OptionSpec* entry = FindOption(name);
        if (entry == nullptr) {
            error = "unknown option " + name + " (see lumhost --help)";
            return false;
        }
        if (name == "--simulate") {
            // The translator kind is optional: --simulate, --simulate 1, --simulate=1.
            if (!inlineValue) {
                value = "0";
                // Only a following "0" or "1" is consumed, so in "read --simulate M101" the M101
                // stays positional and the kind defaults to 0.
                if (i + 1 < arguments.size() && (arguments[i + 1] == "0" || arguments[i + 1] == "1")) {
                    value = arguments[++i];
                }
            }
        } else if (entry->takesValue && !inlineValue) {
            if (i + 1 >= arguments.size()) {
                error = name + " needs a value (see lumhost --help)";
                return false;
            }
            // The next argument is taken even when it starts with '-', so "--sim-option
            // --fault=list:silent" works.
            value = arguments[++i];
        } else if (!entry->takesValue && inlineValue) {
            error = name + " takes no value";
            return false;
        }
        if (!Apply(name, value, options, error)) return false;
        // A repeated option overwrites its field, except --sim-option, which accumulates; given
        // only records that the name appeared.
        given.insert(name);
    }
    // A command line with no command shows help when --help was given, and runs info otherwise.
    if (options.command == Command::kNone) options.command = options.help ? Command::kHelp : Command::kInfo;
    if (!CheckComplete(options, given, error)) return false;
    // The value is parsed after CheckComplete, so a missing value is reported first; with --help,
    // no value is needed.
    if (options.command == Command::kWrite && !options.help && !ParseValue(options.valueText, options.value)) {
        error = "write takes a number (45.5, -2) or on/off as its value, not '" + options.valueText + "'";
        return false;
    }
    return true;
}

}  // namespace lumhost
