/*
 * Turns the program's arguments into Options for one command. ParseCommandLine joins "--simulate
 * 0/1", reverses the list and lets CLI11 run the callbacks from DefineOptions, which check each
 * value and either store it or throw with lumhost's wording. The words left over become command,
 * address and value through TakePositional, in the order given. CheckComplete then uses the
 * command bits in kOptionEntries to refuse options of other commands and contradictory settings.
 * The write value is parsed last.
 */
#include "options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>

#include "program_name.h"

namespace lumhost {
namespace {

constexpr long kMaxTimeoutMs = 600000;  // ten minutes
constexpr double kMaxIntervalSeconds = 86400.0;
constexpr long kMaxCount = 1000000000L;
constexpr long kMaxStation = 65535;  // WarmStart takes the station as 16 bits
constexpr long kMaxBaud = 65535;     // the driver's baud field has 16 bits
#if defined(_WIN32)
constexpr const char* kCommandList = "info, parse, read, poll, write, help";
constexpr const char* kDeviceNeeded = " needs the serial port: --device NAME, e.g. --device COM3";
#else
constexpr const char* kCommandList = "info, parse, read, poll, write, demo, help";
constexpr const char* kDeviceNeeded =
    " needs the serial device: --device NAME (or --simulate for the translator simulator)";
#endif

// Bit of each command, for the commands an option belongs to.
constexpr unsigned Bit(Command command) { return 1u << static_cast<unsigned>(command); }
// All bits are set, so --library goes with every command, help and info included. Bit shifts 1 by
// the Command's value, which must stay below the width of unsigned.
constexpr unsigned kEveryCommand = ~0u;
constexpr unsigned kStationCommands =
    Bit(Command::kParse) | Bit(Command::kRead) | Bit(Command::kPoll) | Bit(Command::kWrite) | Bit(Command::kDemo);
constexpr unsigned kLineCommands = Bit(Command::kRead) | Bit(Command::kPoll) | Bit(Command::kWrite);
constexpr unsigned kSimulatedCommands = kLineCommands | Bit(Command::kDemo);
constexpr unsigned kLineRecordCommands = Bit(Command::kRead) | Bit(Command::kPoll);
constexpr unsigned kRecordCommands = Bit(Command::kParse) | Bit(Command::kRead) | Bit(Command::kPoll);

// One row per option that belongs to some commands only. The name must match the name
// DefineOptions gives CLI11, because ParseCommandLine looks the option up by it to learn whether
// it was given.
struct OptionEntry {
    const char* name;
    unsigned commands;
    const char* belongsTo;  // for the usage error
};

// Options not listed here, such as --help, -v and --version, go with any command. On Windows
// --simulate and --sim-option are never defined, so their lookup finds nothing and they never
// count as given.
constexpr OptionEntry kOptionEntries[] = {
    {"--library", kEveryCommand, ""},
    {"--format", kRecordCommands, "parse, read and poll"},
    {"--fields", kLineRecordCommands, "read and poll"},
    {"--quiet", kLineRecordCommands, "read and poll"},
    {"--device", kLineCommands, "read, poll and write"},
    {"--baud", kLineCommands, "read, poll and write"},
    {"--data-bits", kLineCommands, "read, poll and write"},
    {"--stop-bits", kLineCommands, "read, poll and write"},
    {"--parity", kLineCommands, "read, poll and write"},
    {"--timeout-ms", kSimulatedCommands, "read, poll, write and demo"},
    {"--station", kStationCommands, "parse, read, poll, write and demo"},
    {"--translator", kStationCommands & ~Bit(Command::kDemo), "parse, read, poll and write"},
    {"--init-dir", kStationCommands, "parse, read, poll, write and demo"},
    {"--interval", Bit(Command::kPoll), "poll"},
    {"--count", Bit(Command::kPoll), "poll"},
    {"--stdin-trigger", Bit(Command::kPoll), "poll"},
    {"--simulate", kSimulatedCommands, "read, poll, write and demo"},
    {"--sim-option", kSimulatedCommands, "read, poll, write and demo"},
};

// Only digits pass, so a sign, a space or a point is refused, and the 12-digit cap with the errno
// check stops an overflowing strtol. "007" gives 7; "65536" against a high of 65535 fails.
bool ParseInteger(const std::string& text, long low, long high, long& value) {
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    value = std::strtol(text.c_str(), nullptr, 10);
    return errno == 0 && value >= low && value <= high;
}

// Only digits and dots get through, and strtod must consume them all. "1.2.3" stops at the second
// dot and "." reads nothing, so both fail; "0.5" gives half a second.
bool ParseSeconds(const std::string& text, double& value) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // 0 would read without a pause, as fast as the line allows, for ever.
    return end != nullptr && *end == '\0' && std::isfinite(value) && value > 0.0 && value <= kMaxIntervalSeconds;
}

// On and off, in any case, give 1 and 0. Otherwise only the characters of a decimal number pass,
// so "inf", "nan" and hex never reach strtof. A value beyond float range such as "1e39" fails on
// errno.
bool ParseValue(const std::string& text, float& value) {
    std::string lower;
    for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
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
    return end != nullptr && *end == '\0' && errno == 0 && std::isfinite(value);
}

// Only these lower-case names match; any other text leaves format untouched and fails.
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

// The code is the index into kNames, so "odd" and "1" both give 1. The names are case-sensitive.
bool ParseParity(const std::string& text, int& parity) {
    static const char* const kNames[] = {"none", "odd", "even", "mark", "space"};
    for (int code = 0; code < 5; ++code) {
        if (text == kNames[code] || text == std::to_string(code)) {
            parity = code;
            return true;
        }
    }
    return false;
}

// The codes are 0 for 1, 1 for 1.5 and 2 for 2; LineSettingsApply tests exactly the codes 1 and 2.
bool ParseStopBits(const std::string& text, int& code) {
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

// Windows: commands in any case (READ, Read), as its own programs take
// them, and no demo: the simulator it needs runs on Linux only.
bool CommandFromName(const std::string& name, Command& command) {
#if defined(_WIN32)
    static const Command kCommands[] = {Command::kHelp, Command::kInfo, Command::kParse,
                                        Command::kRead, Command::kPoll, Command::kWrite};
    std::string given = name;
    // Lowered so that READ and Read match the lower-case names CommandName returns; elsewhere the
    // name must match exactly.
    for (char& c : given) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
#else
    static const Command kCommands[] = {Command::kHelp, Command::kInfo,  Command::kParse, Command::kRead,
                                        Command::kPoll, Command::kWrite, Command::kDemo};
    const std::string& given = name;
#endif
    // kNone is in neither list, so an empty word never names a command.
    for (Command candidate : kCommands) {
        if (given == CommandName(candidate)) {
            command = candidate;
            return true;
        }
    }
    return false;
}

// A negative number given as the value of write, such as -2.5.
bool LooksLikeNegativeNumber(const std::string& text) {
    // A '-' followed by a digit or a dot: "-2.5" and "-.5" count, while "-", "--x" and "-e" do
    // not.
    return text.size() >= 2 && text[0] == '-' && ((text[1] >= '0' && text[1] <= '9') || text[1] == '.');
}

// Refuses a value with lumhost's own wording; CLI11 reports what().
[[noreturn]] void Refuse(const std::string& why) { throw CLI::ValidationError(why); }

// The throw leaves the option's callback and CLI11's parse, and ParseCommandLine turns it into the
// usage error.
long Integer(const std::string& value, long low, long high, const std::string& why) {
    long number = 0;
    if (!ParseInteger(value, low, high, number)) Refuse(why);
    return number;
}

using Apply = std::function<void(const std::string&)>;

// Every value option arrives as a string, so the conversion and the refusal text stay in lumhost's
// parsers rather than CLI11's type conversion.
void AddValueOption(CLI::App& app, const char* name, const Apply& apply) {
    app.add_option_function<std::string>(name, apply);
}

void DefineOptions(CLI::App& app, Options& options, std::vector<std::string>& words,
                   std::vector<std::string>& simulateKinds) {
    // A repeated option counts with its last value, as a wrapper script that
    // appends to a command line expects.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Removes CLI11's own help flag, which would print CLI11's help and stop the parse. -h and
    // --help then only set options.help, and ParseCommandLine makes help the command when none is
    // named.
    app.set_help_flag();
    app.add_flag("-h,--help", options.help);
    app.add_flag("-v,--verbose", options.verbosity);
    // A value such as --version=1 is refused, and UsageError rewords CLI11's message as "takes no
    // value".
    app.add_flag("--version", options.version)->disable_flag_override();
    AddValueOption(app, "--library", [&options](const std::string& value) {
        if (value.empty()) Refuse("--library needs a path");
        options.library = value;
    });
    AddValueOption(app, "--format", [&options](const std::string& value) {
        if (!ParseFormat(value, options.format)) Refuse("--format takes table, csv, json or influx");
    });
    AddValueOption(app, "--fields", [&options](const std::string& value) {
        if (value != "points" && value != "slots") Refuse("--fields takes points (p38) or slots (v41)");
        options.fields = value == "points" ? FieldNames::kPoints : FieldNames::kSlots;
    });
    app.add_flag("-q,--quiet", options.quiet)->disable_flag_override();
    AddValueOption(app, "--device", [&options](const std::string& value) {
#if defined(_WIN32)
        if (value.empty()) Refuse("--device needs a serial port, e.g. COM3");
#else
        if (value.empty()) Refuse("--device needs a device name, e.g. /dev/ttyUSB0");
#endif
        options.device = value;
    });
    AddValueOption(app, "--baud", [&options](const std::string& value) {
        // Only the range is checked here; LineSettingsApply later keeps just the rates in
        // kStandardBauds.
        options.baud = static_cast<int>(Integer(
            value, 1, kMaxBaud, "--baud takes 1 to 65535 bits per second (the driver keeps the rate in 16 bits)"));
    });
    AddValueOption(app, "--data-bits", [&options](const std::string& value) {
        options.dataBits = static_cast<int>(Integer(value, 5, 8, "--data-bits takes 5, 6, 7 or 8"));
    });
    AddValueOption(app, "--stop-bits", [&options](const std::string& value) {
        if (!ParseStopBits(value, options.stopBits)) Refuse("--stop-bits takes 1, 1.5 or 2");
    });
    AddValueOption(app, "--parity", [&options](const std::string& value) {
        if (!ParseParity(value, options.parity)) Refuse("--parity takes none, odd, even, mark or space (or 0 to 4)");
    });
    AddValueOption(app, "--timeout-ms", [&options](const std::string& value) {
        // Stored as 10 ms units rounded up: 15 ms becomes 2 units and 600000 ms becomes 60000.
        options.timeoutUnits = TimeoutUnitsFromMilliseconds(
            Integer(value, 0, kMaxTimeoutMs, "--timeout-ms takes 0 to 600000 milliseconds"));
    });
    AddValueOption(app, "--station", [&options](const std::string& value) {
        options.station =
            static_cast<int>(Integer(value, 0, kMaxStation, "--station takes a station number from 0 to 65535"));
    });
    AddValueOption(app, "--translator", [&options](const std::string& value) {
        // Exactly "0" or "1" is accepted; "01" is refused.
        if (value != "0" && value != "1") {
            Refuse("--translator takes 0 (YORK TALK comms TRANSLATOR) or 1 (TRANSLATOR XL)");
        }
        options.translator = value == "1" ? 1 : 0;
    });
    // Defined directly so the ExistingDirectory check can be attached. A directory that does not
    // exist fails the parse with CLI11's own message.
    app.add_option_function<std::string>("--init-dir",
                                         [&options](const std::string& value) { options.initDir = value; })
        ->check(CLI::ExistingDirectory);
    AddValueOption(app, "--interval", [&options](const std::string& value) {
        if (!ParseSeconds(value, options.intervalSeconds)) {
            Refuse("--interval takes seconds above 0 up to 86400, e.g. 10 or 0.5");
        }
    });
    AddValueOption(app, "--count", [&options](const std::string& value) {
        options.count = Integer(value, 1, kMaxCount, "--count takes a number of reads from 1");
    });
    app.add_flag("--stdin-trigger", options.stdinTrigger)->disable_flag_override();
#if !defined(_WIN32)
    // The translator kind is optional: --simulate, --simulate=1 (and
    // --simulate 1, joined before parsing).
    app.add_flag("--simulate{0}", simulateKinds)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // TakeAll gathers every --sim-option in the order given, and each is passed on as it stands.
    // allow_extra_args(false) keeps each occurrence to one value, so the words after it stay
    // positional.
    app.add_option_function<std::vector<std::string>>(
           "--sim-option",
           [&options](const std::vector<std::string>& values) {
               for (const std::string& value : values) {
                   if (value.empty()) {
                       Refuse("--sim-option needs an option of translator-sim, e.g. --sim-option=--fault=list:silent");
                   }
                   options.simulatorOptions.push_back(value);
               }
           })
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
#else
    (void)simulateKinds;  // no simulator on Windows: --simulate is an unknown option
#endif
    // Collects every word that is no option, in order. TakeWords reads them only after CLI11 is
    // done, so options may stand anywhere among them.
    app.add_option("words", words);
}

// The first word names the command. Parse, read, poll and write then take an address; read and
// poll take further addresses, and write takes one value. "read M101 M102" sets address M101 and
// addresses {M101, M102}. "write C109 45.5" sets address C109 and valueText "45.5". Any other
// word, or any word for info or demo, gives an error naming the command.
bool TakePositional(const std::string& argument, Options& options, std::string& error) {
    if (options.command == Command::kNone) {
        if (!CommandFromName(argument, options.command)) {
            error = "unknown command '" + argument + "' (commands: " + kCommandList + ")";
            return false;
        }
        return true;
    }
    switch (options.command) {
        case Command::kHelp:
            // A second topic, or a topic that names no command, falls through to the error.
            if (options.helpTopic == Command::kNone && CommandFromName(argument, options.helpTopic)) return true;
            error = "help takes one command name, e.g. " + ProgramName() + " help poll";
            return false;
        case Command::kParse:
        case Command::kRead:
        case Command::kPoll:
        case Command::kWrite:
            if (options.address.empty()) {
                options.address = argument;
                options.addresses.push_back(argument);
                return true;
            }
            if (options.command == Command::kRead || options.command == Command::kPoll) {
                options.addresses.push_back(argument);
                return true;
            }
            if (options.command == Command::kWrite && options.valueText.empty()) {
                options.valueText = argument;
                return true;
            }
            break;
        default: break;
    }
    error = "unexpected argument '" + argument + "' for " + CommandName(options.command) + " (see " + ProgramName() +
            " " + CommandName(options.command) + " --help)";
    return false;
}

// The rates the serial port takes: the termios speeds up to the driver's
// 16 bits on Linux, the CBR_ rates on Windows.
#if defined(_WIN32)
constexpr long kStandardBauds[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600};
#else
constexpr long kStandardBauds[] = {50,   75,   110,  134,  150,  200,   300,   600,
                                   1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600};
#endif

// Comma-separated, "50, 75, 110, …", for the --baud error.
std::string StandardBaudList() {
    std::string list;
    for (long baud : kStandardBauds) list += (list.empty() ? "" : ", ") + std::to_string(baud);
    return list;
}

// Settings the serial port refuses, found before anything opens it: the
// driver would only fail to open the device.
bool LineSettingsApply(const Options& options, std::string& error) {
    if (options.baud != kUnset &&
        std::find(std::begin(kStandardBauds), std::end(kStandardBauds), options.baud) == std::end(kStandardBauds)) {
        error =
            "--baud " + std::to_string(options.baud) + " is not a rate the serial port takes: " + StandardBaudList();
        return false;
    }
    constexpr int kOneAndAHalf = 1;
    constexpr int kTwo = 2;
    // Without --data-bits the stop-bit checks assume 8, so --stop-bits 1.5 alone is refused as
    // "not with 8".
    const int dataBits = options.dataBits != kUnset ? options.dataBits : 8;
    if (options.stopBits == kOneAndAHalf && dataBits != 5) {
        error = "--stop-bits 1.5 goes with 5 data bits only (--data-bits 5), not with " + std::to_string(dataBits);
        return false;
    }
    if (options.stopBits == kTwo && dataBits == 5) {
        error = "--stop-bits 2 does not go with 5 data bits: use 1.5";
        return false;
    }
    return true;
}

bool CheckComplete(const Options& options, const std::set<std::string>& given, std::string& error) {
    for (const OptionEntry& entry : kOptionEntries) {
        // Runs before the help and info shortcut, so "help --baud 9600" is refused too: --baud
        // carries no help bit.
        if (given.count(entry.name) != 0 && (entry.commands & Bit(options.command)) == 0) {
            error = std::string(entry.name) + " is an option of " + entry.belongsTo + ", not of " +
                    CommandName(options.command);
            return false;
        }
    }
    // Help and info need nothing further; the checks below would ask them for an address or a
    // device.
    if (options.help || options.command == Command::kHelp || options.command == Command::kInfo) return true;
    const std::string command = CommandName(options.command);
    // Of the remaining commands only demo runs without an address.
    if (options.command != Command::kDemo && options.address.empty()) {
        error = command + " needs a tag address, e.g. " + ProgramName() + " " + command +
                (options.command == Command::kWrite ? " C109 45.5" : " M101");
        return false;
    }
    if (options.command == Command::kWrite) {
        if (options.valueText.empty()) {
            error = "write needs a value after the address, e.g. " + ProgramName() + " write C109 45.5 or " +
                    ProgramName() + " write C101 on";
            return false;
        }
    }
    if (options.command == Command::kParse && options.format != Format::kTable && options.format != Format::kJson) {
        error = "parse shows a table or json";
        return false;
    }
    const bool usesLine =
        options.command == Command::kRead || options.command == Command::kPoll || options.command == Command::kWrite;
    // Presence decides, not the name, since the callback already refused an empty --device. kUnset
    // in simulate means no --simulate was given.
    if (usesLine && given.count("--device") == 0 && options.simulate == kUnset) {
        error = command + kDeviceNeeded;
        return false;
    }
    if (given.count("--sim-option") != 0 && options.simulate == kUnset) {
        error = "--sim-option passes options to the simulator: it needs --simulate";
        return false;
    }
    if (given.count("--device") != 0 && options.simulate != kUnset) {
        error = "--device and --simulate exclude each other: the simulator brings its own device";
        return false;
    }
    if (!LineSettingsApply(options, error)) return false;
    if (options.quiet && options.verbosity > 0) {
        error = "--quiet and -v exclude each other";
        return false;
    }
    if (given.count("--interval") != 0 && options.stdinTrigger) {
        error = "--interval and --stdin-trigger exclude each other: each input line takes one sample";
        return false;
    }
    return true;
}

// "--simulate 1" as "--simulate=1": CLI11 flags take their value inline only,
// and a bare --simulate must not swallow the address after it. On Windows
// "/?" asks for help, as it does of Windows' own programs.
std::vector<std::string> JoinSimulateKind(const std::vector<std::string>& arguments) {
    // Words after "--" are copied unchanged, so a "--simulate 1" there stays two words. Only a
    // following "0" or "1" is joined: "--simulate M101" stays apart, and M101 remains the address.
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--") {
            joined.insert(joined.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
            break;
        }
#if defined(_WIN32)
        if (arguments[i] == "/?") {
            joined.emplace_back("--help");
            continue;
        }
#endif
        if (arguments[i] == "--simulate" && i + 1 < arguments.size() &&
            (arguments[i + 1] == "0" || arguments[i + 1] == "1")) {
            joined.push_back("--simulate=" + arguments[++i]);
            continue;
        }
        joined.push_back(arguments[i]);
    }
    return joined;
}

// CLI11's wording for a missing value, an unwanted one or a stray word, in
// lumhost's.
std::string UsageError(const CLI::ParseError& failure) {
    // name is the text before the first ':' when the message begins with "--". An ArgumentMismatch
    // for such a name becomes "needs a value"; any other error keeps CLI11's wording.
    std::string text = failure.what();
    const std::string name = text.compare(0, 2, "--") == 0 ? text.substr(0, text.find(':')) : "";
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&failure) != nullptr && !name.empty()) {
        return name + " needs a value (see " + ProgramName() + " --help)";
    }
    if (text.find("disallowed flag override") != std::string::npos) {
        return "--" + text.substr(0, text.find(' ')) + " takes no value";
    }
    return text;
}

// Applies the command, its address and its value in the order given.
bool TakeWords(const std::vector<std::string>& words, Options& options, std::string& error) {
    for (const std::string& word : words) {
        if (!TakePositional(word, options, error)) return false;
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

// Positive times round up to whole 10 ms units and never to 0: 1 ms gives 1, 10 gives 1, 11 gives
// 2. Zero and negative give 0.
std::int32_t TimeoutUnitsFromMilliseconds(long milliseconds) {
    if (milliseconds <= 0) return 0;
    return static_cast<std::int32_t>((milliseconds + 9) / 10);
}

bool ParseCommandLine(const std::vector<std::string>& arguments, Options& options, std::string& error) {
    // Reset first, so nothing from an earlier call survives, because the callbacks write straight
    // into options.
    options = Options{};
    std::vector<std::string> words;
    std::vector<std::string> simulateKinds;
    CLI::App app;
    // Unknown options are left in remaining() instead of throwing, so they get lumhost's message
    // below.
    app.allow_extras();
    DefineOptions(app, options, words, simulateKinds);
    std::vector<std::string> reversed = JoinSimulateKind(arguments);
    // CLI11's parse of a vector takes the arguments last first, so the list is reversed to keep
    // their order.
    std::reverse(reversed.begin(), reversed.end());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& failure) {
        error = UsageError(failure);
        return false;
    }
    // A leftover "--" is dropped. Any other leftover that is no negative number is reported by its
    // name alone: "--foo=bar" gives "unknown option --foo".
    for (const std::string& extra : app.remaining()) {
        if (extra == "--") continue;
        // CLI11 takes "-2.5" as a word but not "-.5": a negative value of write.
        if (LooksLikeNegativeNumber(extra)) {
            // Appended after the words CLI11 collected, so "write C109 -.5" still reads C109 as
            // the address and -.5 as the value.
            words.push_back(extra);
            continue;
        }
        error = "unknown option " + extra.substr(0, extra.find('=')) + " (see " + ProgramName() + " --help)";
        return false;
    }
    // Every --simulate is checked, and the last valid one decides: "--simulate --simulate=1" gives
    // 1, while "--simulate=2" is refused.
    for (const std::string& kind : simulateKinds) {
        if (kind != "0" && kind != "1") {
            error = "--simulate takes 0 (YORK TALK comms TRANSLATOR) or 1 (TRANSLATOR XL)";
            return false;
        }
        options.simulate = kind == "1" ? 1 : 0;
    }
    if (!TakeWords(words, options, error)) return false;
    // --version skips the command checks, but the words were already taken, so an unknown command
    // is still refused.
    if (options.version) return true;
    // No command: help when -h or --help was given, info otherwise.
    if (options.command == Command::kNone) options.command = options.help ? Command::kHelp : Command::kInfo;
    std::set<std::string> given;
    // An option counts as given when CLI11 saw it at least once. These table names are what
    // CheckComplete tests.
    for (const OptionEntry& entry : kOptionEntries) {
        const CLI::Option* option = app.get_option_no_throw(entry.name);
        if (option != nullptr && option->count() > 0) given.insert(entry.name);
    }
    if (!CheckComplete(options, given, error)) return false;
    // Parsed only after the checks and never with help, so "write C109 x --help" shows help
    // instead of refusing x.
    if (options.command == Command::kWrite && !options.help && !ParseValue(options.valueText, options.value)) {
        error = "write takes a number (45.5, -2) or on/off as its value, not '" + options.valueText + "'";
        return false;
    }
    return true;
}

}  // namespace lumhost
