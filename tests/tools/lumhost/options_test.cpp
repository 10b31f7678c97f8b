// lumhost's command line: what each form gives, and the usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "program_name.h"

namespace lumhost {
namespace {

// Expects success but returns the options either way, so a parse failure shows as a failed
// expectation carrying the error text.
Options Parsed(const std::vector<std::string>& arguments) {
    Options options;
    std::string error;
    EXPECT_TRUE(ParseCommandLine(arguments, options, error)) << error;
    return options;
}

TEST(Options, LineSettingsAndTimeOutInTenMillisecondUnits) {
    // Values may follow an option as a separate argument or after "="; 1005 ms is 100.5
    // ten-millisecond units, stored as 101.
    const Options options =
        Parsed({"read", "M101", "--device", "/dev/ttyUSB0", "--baud=19200", "--parity", "even", "--stop-bits", "2",
                "--data-bits", "7", "--timeout-ms", "1005", "--station", "12", "--translator", "1", "--format", "csv"});
    EXPECT_EQ(options.command, Command::kRead);
    EXPECT_EQ(options.address, "M101");
    EXPECT_EQ(options.device, "/dev/ttyUSB0");
    EXPECT_EQ(options.baud, 19200);
    // "even" is stored as parity code 2.
    EXPECT_EQ(options.parity, 2);
    EXPECT_EQ(options.stopBits, 2);  // driver code for two stop bits
    EXPECT_EQ(options.dataBits, 7);
    EXPECT_EQ(options.timeoutUnits, 101);  // rounded up, never shorter than asked
    EXPECT_EQ(options.station, 12);
    EXPECT_EQ(options.translator, 1);
    EXPECT_EQ(options.format, Format::kCsv);
}

TEST(Options, DefaultsLeaveTheLineToTheDriver) {
    // Without line options baud, parity and translator stay kUnset, and an empty command line
    // means info.
    const Options options = Parsed({"read", "M101", "--device", "/dev/ttyS1"});
    EXPECT_EQ(options.baud, kUnset);
    EXPECT_EQ(options.parity, kUnset);
    EXPECT_EQ(options.timeoutUnits, kDefaultTimeoutUnits);
    EXPECT_EQ(options.station, kDefaultStation);
    EXPECT_EQ(options.translator, kUnset);
    EXPECT_EQ(options.simulate, kUnset);
    EXPECT_EQ(options.format, Format::kTable);
    EXPECT_EQ(Parsed({}).command, Command::kInfo);
}

TEST(Options, SimulateTakesAnOptionalKind) {
    // A bare --simulate means kind 0, and a following "1" is taken as the kind. A following M101
    // stays the address, and a --sim-option value starting with "--" is taken whole.
    EXPECT_EQ(Parsed({"read", "M101", "--simulate"}).simulate, 0);
    const Options before = Parsed({"read", "--simulate", "1", "M0101"});
    EXPECT_EQ(before.simulate, 1);
    EXPECT_EQ(before.address, "M0101");
    const Options after = Parsed({"poll", "--simulate", "M101"});
    EXPECT_EQ(after.simulate, 0);
    EXPECT_EQ(after.address, "M101");
    EXPECT_EQ(Parsed({"demo", "--simulate=1"}).simulate, 1);
    EXPECT_EQ(Parsed({"read", "M101", "--simulate", "--sim-option=--fault=list:silent"}).simulatorOptions,
              std::vector<std::string>{"--fault=list:silent"});
}

TEST(Options, WriteValues) {
    struct Case {
        const char* text;
        float value;
    };
    // on and off, in any case, become 1 and 0; other values are parsed as numbers.
    const Case cases[] = {{"45.5", 45.5f}, {"-2.5", -2.5f}, {"on", 1.0f}, {"OFF", 0.0f}, {"1", 1.0f}, {"0", 0.0f}};
    for (const Case& c : cases) {
        const Options options = Parsed({"write", "C109", c.text, "--device", "COM3"});
        EXPECT_EQ(options.value, c.value) << c.text;
    }
    // A negative value after the address is the value, not an option.
    EXPECT_EQ(Parsed({"write", "--device", "COM3", "C109", "-.5"}).value, -0.5f);
}

TEST(Options, PollTriggers) {
    // --interval takes fractional seconds, and --count limits the number of polls.
    const Options timed =
        Parsed({"poll", "M101", "--interval", "0.5", "--count", "3", "--format", "influx", "--device", "COM3"});
    EXPECT_DOUBLE_EQ(timed.intervalSeconds, 0.5);
    EXPECT_EQ(timed.count, 3);
    EXPECT_EQ(timed.format, Format::kInflux);
    EXPECT_TRUE(Parsed({"poll", "M101", "--stdin-trigger", "--device", "COM3"}).stdinTrigger);
}

TEST(Options, Help) {
    // "help poll" sets the topic, while --help after a command asks for that command's help and
    // skips its checks, so write needs no address.
    const Options topic = Parsed({"help", "poll"});
    EXPECT_EQ(topic.command, Command::kHelp);
    EXPECT_EQ(topic.helpTopic, Command::kPoll);
    const Options own = Parsed({"write", "--help"});  // no address needed for help
    EXPECT_TRUE(own.help);
    EXPECT_EQ(own.command, Command::kWrite);
    EXPECT_EQ(Parsed({"--help"}).command, Command::kHelp);
}

TEST(Options, UsageErrors) {
    // Every form must fail with a non-empty one-line message. Among them: stray arguments, bad
    // write values and --interval or --stdin-trigger outside poll or used together. Also --device
    // with --simulate, rates above 65535, time-outs above 600000 ms, stations above 65535, zero or
    // exponent-form intervals, and --quiet with write or with -v.
    const std::vector<std::vector<std::string>> cases = {
        {"bogus"},
        {"read"},
        {"read", "M101", "extra"},
        {"write", "C109"},
        {"write", "C109", "warm"},
        {"write", "C109", "nan"},
        {"read", "M101", "--interval", "5"},
        {"read", "M101", "--stdin-trigger"},
        {"poll", "M101", "--interval", "5", "--stdin-trigger"},
        {"read", "M101", "--device", "/dev/ttyS0", "--simulate"},
        {"read", "M101", "--baud", "115200"},
        {"read", "M101", "--baud", "0"},
        {"read", "M101", "--parity", "odd-ish"},
        {"read", "M101", "--stop-bits", "3"},
        {"read", "M101", "--data-bits", "9"},
        {"read", "M101", "--timeout-ms"},
        {"read", "M101", "--timeout-ms", "-5"},
        {"read", "M101", "--timeout-ms", "600001"},
        {"read", "M101", "--translator", "2"},
        {"read", "M101", "--station", "65536"},
        {"read", "M101", "--simulate", "--simulate=2"},
        {"read", "M101", "--format", "xml"},
        {"parse", "M101", "--format", "csv"},
        {"parse", "M101", "--device", "COM1"},
        {"poll", "M101", "--count", "0"},
        {"poll", "M101", "--interval", "1e3"},
        {"poll", "M101", "--stdin-trigger=yes"},
        {"demo", "--device", "COM1"},
        {"info", "--format", "json"},
        {"help", "everything"},
        {"read", "M101", "--unknown"},
        {"poll", "M101", "--device", "COM3", "--interval", "0"},
        {"poll", "M101", "--device", "COM3", "--interval", "0.0"},
        {"parse", "M101", "M201"},
        {"write", "C109", "45", "46", "--device", "COM3"},
        {"read", "M101", "--device", "COM3", "--fields", "names"},
        {"parse", "M101", "--fields", "slots"},
        {"write", "C109", "45", "--device", "COM3", "--quiet"},
        {"read", "M101", "--device", "COM3", "--quiet", "-v"},
    };
    for (const auto& arguments : cases) {
        Options options;
        std::string error;
        std::string shown;
        for (const std::string& argument : arguments) shown += argument + " ";
        EXPECT_FALSE(ParseCommandLine(arguments, options, error)) << shown;
        EXPECT_FALSE(error.empty()) << shown;
        // Errors are single lines, so they can be shown as one line of output.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

TEST(Options, FormsOfTheCommandLine) {
    // -vv and a repeated -v/--verbose both count to 2.
    EXPECT_EQ(Parsed({"read", "M101", "-vv", "--simulate"}).verbosity, 2);
    EXPECT_EQ(Parsed({"-v", "read", "M101", "--verbose", "--simulate"}).verbosity, 2);
    // Options may come before the command, and "--" ends them.
    const Options before = Parsed({"--device", "COM3", "--format=json", "read", "--", "M101"});
    EXPECT_EQ(before.device, "COM3");
    EXPECT_EQ(before.format, Format::kJson);
    EXPECT_EQ(before.address, "M101");
    // After "--", "-2" can only be the write value.
    EXPECT_EQ(Parsed({"write", "--simulate", "C109", "--", "-2"}).value, -2.0f);
    // A repeated option keeps its last value; --sim-option keeps each in order.
    EXPECT_EQ(Parsed({"read", "M101", "--baud", "1200", "--baud=2400", "--device", "COM3"}).baud, 2400);
    EXPECT_EQ(
        Parsed({"read", "M101", "--simulate", "--sim-option", "--units=2", "--sim-option=--kind=1"}).simulatorOptions,
        (std::vector<std::string>{"--units=2", "--kind=1"}));
}

TEST(Options, MonitoringForms) {
    // Addresses interleaved with options are gathered in order, and address holds the first of
    // them.
    const Options several = Parsed({"poll", "M101", "M201", "--device", "COM3", "M301", "-q", "--fields", "slots"});
    EXPECT_EQ(several.addresses, (std::vector<std::string>{"M101", "M201", "M301"}));
    EXPECT_EQ(several.address, "M101");
    EXPECT_TRUE(several.quiet);
    EXPECT_EQ(several.fields, FieldNames::kSlots);
    // Without --fields the fields default to point names.
    const Options defaults = Parsed({"read", "M101", "--device", "COM3", "--format", "influx"});
    EXPECT_EQ(defaults.addresses, std::vector<std::string>{"M101"});
    EXPECT_EQ(defaults.fields, FieldNames::kPoints);
    EXPECT_FALSE(defaults.quiet);
}

TEST(Options, LineSettingsThePortTakes) {
    EXPECT_EQ(Parsed({"read", "M101", "--device", "COM3", "--baud", "1200"}).baud, 1200);
    // 1.5 stop bits are stored as 1 and allowed only with 5 data bits, while 2 stop bits are
    // refused with 5 data bits.
    EXPECT_EQ(Parsed({"read", "M101", "--device", "COM3", "--stop-bits", "1.5", "--data-bits", "5"}).stopBits, 1);
    EXPECT_EQ(Parsed({"read", "M101", "--device", "COM3", "--stop-bits", "2", "--data-bits", "7"}).stopBits, 2);
    const std::vector<std::vector<std::string>> refused = {
        {"read", "M101", "--device", "COM3", "--baud", "12345"},
        {"read", "M101", "--device", "COM3", "--stop-bits", "1.5"},  // 8 data bits by default
        {"read", "M101", "--device", "COM3", "--stop-bits", "1.5", "--data-bits", "7"},
        {"read", "M101", "--device", "COM3", "--stop-bits", "2", "--data-bits", "5"},
    };
    for (const auto& arguments : refused) {
        Options options;
        std::string error;
        // Each refusal names an option; the fifth and sixth arguments printed are the option under
        // test and its value.
        EXPECT_FALSE(ParseCommandLine(arguments, options, error)) << arguments[4] << " " << arguments[5];
        EXPECT_NE(error.find("--"), std::string::npos) << error;
    }
    Options options;
    std::string error;
    ParseCommandLine({"read", "M101", "--device", "COM3", "--baud", "12345"}, options, error);
    // An unsupported rate is quoted back, with the accepted rates, 9600 among them.
    EXPECT_NE(error.find("--baud 12345 is not a rate the serial port takes: "), std::string::npos) << error;
    EXPECT_NE(error.find("9600"), std::string::npos) << error;
}

TEST(Options, UsageErrorsSayWhatIsWrong) {
    const struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"read", "M101", "--device"}, "--device needs a value (see lumhost --help)"},
        {{"read", "M101", "--colour=red"}, "unknown option --colour (see lumhost --help)"},
        {{"poll", "M101", "--stdin-trigger=yes"}, "--stdin-trigger takes no value"},
        {{"read", "M101", "--simulate=2"}, "--simulate takes 0 (YORK TALK comms TRANSLATOR) or 1 (TRANSLATOR XL)"},
        {{"parse", "M101", "--device", "COM1"}, "--device is an option of read, poll and write, not of parse"},
        {{"read", "M101"}, "read needs the serial device: --device NAME (or --simulate for the translator simulator)"},
        {{"write", "C109", "45"},
         "write needs the serial device: --device NAME (or --simulate for the translator simulator)"},
        {{"poll", "M101", "--device", "COM3", "--sim-option=--units=2"},
         "--sim-option passes options to the simulator: it needs --simulate"},
        {{"read", "M101", "M102", "--baud", "x"},
         "--baud takes 1 to 65535 bits per second (the driver keeps the rate in 16 bits)"},
    };
    for (const auto& c : cases) {
        Options options;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(c.arguments, options, error)) << c.error;
        // Messages are compared whole, so any change in wording must be matched here.
        EXPECT_EQ(error, c.error);
    }
}

TEST(Options, VersionNeedsNothingElse) {
    Options options;
    std::string error;
    // --version alone parses, with no command or device.
    ASSERT_TRUE(ParseCommandLine({"--version"}, options, error)) << error;
    EXPECT_TRUE(options.version);
}

TEST(ProgramName, TheBaseNameAsStarted) {
    const struct {
        const char* argv0;
        const char* name;
    } cases[] = {
        {"lumhost", "lumhost"},         {"/opt/vorev/lumhost", "lumhost"},
        {"./build/my-host", "my-host"}, {"C:\\Program Files\\Host\\KESTRO.exe", "KESTRO"},
        {"kestro.EXE", "kestro"},       {".exe", ".exe"},
        {"/usr/bin/", "fallback"},      {"", "fallback"},
        {nullptr, "fallback"},
    };
    for (const auto& c : cases) {
        // The base name follows the last / or \, with ".exe" dropped in any case. A trailing
        // slash, an empty string or null gives the fallback, while ".exe" alone is kept as it is.
        EXPECT_EQ(ProgramNameFrom(c.argv0, "fallback"), c.name) << (c.argv0 != nullptr ? c.argv0 : "null");
    }
}

TEST(Options, TimeoutUnits) {
    // Milliseconds become ten-millisecond units rounded up: 1 and 10 ms give 1 unit, 11 ms gives
    // 2, 0 stays 0, and 600000 ms gives 60000.
    EXPECT_EQ(TimeoutUnitsFromMilliseconds(0), 0);
    EXPECT_EQ(TimeoutUnitsFromMilliseconds(1), 1);
    EXPECT_EQ(TimeoutUnitsFromMilliseconds(10), 1);
    EXPECT_EQ(TimeoutUnitsFromMilliseconds(11), 2);
    EXPECT_EQ(TimeoutUnitsFromMilliseconds(1000), 100);
    EXPECT_EQ(TimeoutUnitsFromMilliseconds(600000), 60000);
}

}  // namespace
}  // namespace lumhost
