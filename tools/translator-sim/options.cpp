/*
 * Turns the simulator's command line into an Options value with CLI11 and holds the help text.
 * ParseOptions first resets the Options it is given, then registers every option through
 * DefineOptions and DefineRunFileOptions. Most options are callbacks that check their value and
 * write straight into that Options, which they capture by reference. A refused value throws
 * CLI::ValidationError from inside app.parse; ParseOptions catches it as a ParseError and rewords
 * it through UsageError. After parsing, ParseOptions reports stray arguments and one rule that
 * ties two options together, which can only be checked once every option has been seen.
 */
#include "options.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>

namespace translator_sim {
namespace {

constexpr long maxBaud = 4000000;
// Seven days in seconds: 86400 * 7 = 604800.
constexpr long maxIdleSeconds = 86400L * 7;
// The --link-password refusal writes 32 into its text, so a change here also needs that text
// changed.
constexpr std::size_t maxLinkPassword = 32;

// Accepts only plain decimal digits, so "-5", "+5", " 5" and "" fail before strtol can read a sign
// or skip spaces. Example: "9600" with range 1..4000000 gives 9600, while "0" fails the low bound
// of 1. value is written even when the result is false.
bool ParseNumber(const std::string& text, long low, long high, long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtol sets errno only when it fails, so errno is cleared first. A stale ERANGE left over
    // from earlier would otherwise refuse a good number.
    errno = 0;
    value = std::strtol(text.c_str(), nullptr, 10);
    // Too many digits for a long makes strtol return its limit and set ERANGE, so the errno test
    // rejects that case before the range check.
    return errno == 0 && value >= low && value <= high;
}

// Refuses a value with the simulator's own wording (CLI11 reports what()).
[[noreturn]] void Refuse(const std::string& why) { throw CLI::ValidationError(why); }

// Catches an empty value such as --scenario "" or --scenario=, which CLI11 hands to the callback
// as an empty string.
std::string NonEmpty(const std::string& value, const std::string& why) {
    if (value.empty()) Refuse(why);
    return value;
}

long Number(const std::string& value, long low, long high, const std::string& why) {
    long number = 0;
    if (!ParseNumber(value, low, high, number)) Refuse(why);
    return number;
}

// ParseFaultRule fills why on failure, which gives messages such as "--fault list:bogus: "
// followed by that reason. Rules are appended in command-line order, the order the help text says
// faults are applied in.
void AddFault(const std::string& text, Options& options) {
    FaultRule rule;
    std::string why;
    if (!ParseFaultRule(text, rule, why)) {
        std::string error = "--fault ";
        error += text;
        error += ": ";
        error += why;
        Refuse(error);
    }
    options.faults.push_back(rule);
}

// Scenario, state, seed and replay: what makes a run reproducible.
void DefineRunFileOptions(CLI::App& app, Options& options) {
    // Each option is a callback, so its check runs during app.parse and a Refuse there ends the
    // parse.
    app.add_option_function<std::string>("--scenario", [&options](const std::string& value) {
        options.scenarioPath = NonEmpty(value, "--scenario needs a file");
    });
    app.add_option_function<std::string>("--state", [&options](const std::string& value) {
        options.statePath = NonEmpty(value, "--state needs a file");
    });
    app.add_option_function<std::string>("--replay", [&options](const std::string& value) {
        options.replayPath = NonEmpty(value, "--replay needs a transcript");
    });
    app.add_option_function<std::string>("--replay-mismatch", [&options](const std::string& value) {
        // MismatchPolicyFromName stores the policy itself on success, so the callback does nothing
        // more.
        if (!MismatchPolicyFromName(value, options.replayMismatch)) {
            Refuse("--replay-mismatch takes silent, next or simulate");
        }
    });
    app.add_option_function<std::string>("--seed", [&options](const std::string& value) {
        errno = 0;
        // The largest unsigned 64-bit value has 20 digits, so a longer value is refused outright.
        // The digit test also blocks "-1", which strtoull would otherwise wrap to the maximum.
        const bool digits =
            !value.empty() && value.size() <= 20 && value.find_first_not_of("0123456789") == std::string::npos;
        // A 20-digit value above the maximum, such as 99999999999999999999, makes strtoull return
        // ULLONG_MAX and set ERANGE. The errno check below catches that.
        options.seed = digits ? std::strtoull(value.c_str(), nullptr, 10) : 0;
        if (!digits || errno != 0) Refuse("--seed takes a whole number from 0 to 18446744073709551615");
        // Keeps an explicit --seed 0 apart from no seed at all, because both leave seed at 0.
        options.seedGiven = true;
    });
}

void DefineOptions(CLI::App& app, Options& options) {
    // A repeated option counts with its last value, as a shell wrapper that
    // appends to a command line expects.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // With no arguments this removes CLI11's built-in help flag. --help then only sets
    // options.help instead of making parse throw, and the caller shows HelpText.
    app.set_help_flag();
    app.add_flag("--help,-h", options.help);
    app.add_flag("--exit-on-stdin-eof", options.exitOnStdinEof);
    app.add_flag("--version", options.version);

    app.add_option_function<std::string>("--kind", [&options](const std::string& value) {
        // Only the exact strings "0" and "1" pass, so "01" or "xl" are refused.
        if (value != "0" && value != "1") Refuse("--kind takes 0 (YORK TALK comms TRANSLATOR) or 1 (TRANSLATOR XL)");
        options.translator.kind = value == "1" ? TranslatorKind::xl : TranslatorKind::yorkTalk;
    });
    app.add_option_function<std::string>("--device", [&options](const std::string& value) {
        options.line.devicePath = NonEmpty(value, "--device needs a path");
    });
    app.add_option_function<std::string>("--link", [&options](const std::string& value) {
        options.line.linkPath = NonEmpty(value, "--link needs a path");
    });
    app.add_option_function<std::string>("--baud", [&options](const std::string& value) {
        options.line.baud = Number(value, 1, maxBaud, "--baud takes a rate from 1 to " + std::to_string(maxBaud));
    });
    app.add_option_function<std::string>("--delivery", [&options](const std::string& value) {
        std::string why;
        if (!ParseDelivery(value, options.line.delivery, why)) Refuse("--delivery " + why);
    });
    app.add_flag("--vary-pages", options.translator.varyPages);
    app.add_option_function<std::string>("--password", [&options](const std::string& value) {
        // "any" lets every digit through. A single digit is kept as its character '0' to '9', not
        // as a number.
        if (value == "any") {
            options.translator.anyPasswordDigit = true;
        } else if (value.size() == 1 && value[0] >= '0' && value[0] <= '9') {
            options.translator.anyPasswordDigit = false;
            options.translator.passwordDigit = value[0];
        } else {
            Refuse("--password takes one digit or 'any'");
        }
    });
    app.add_option_function<std::string>("--link-password", [&options](const std::string& value) {
        // One line end inside the password is refused, because the password is sent as one line
        // and a line end would break it.
        if (value.empty() || value.size() > maxLinkPassword || value.find_first_of("\r\n") != std::string::npos) {
            Refuse("--link-password takes 1 to 32 characters without line ends");
        }
        options.translator.linkPassword = value;
    });
    app.add_option_function<std::string>("--units", [&options](const std::string& value) {
        // Number holds the count to 1..maxUnits before it is narrowed to int.
        options.translator.unitCount =
            static_cast<int>(Number(value, 1, maxUnits, "--units takes a count from 1 to " + std::to_string(maxUnits)));
    });
    app.add_option_function<std::string>("--transcript", [&options](const std::string& value) {
        options.transcriptPath = NonEmpty(value, "--transcript needs a file");
    });
    // --fault overrides the TakeLast default with TakeAll, so every occurrence reaches the
    // callback in order.
    app.add_option_function<std::vector<std::string>>("--fault",
                                                      [&options](const std::vector<std::string>& values) {
                                                          for (const auto& value : values) AddFault(value, options);
                                                      })
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    app.add_option_function<std::string>("--idle-exit", [&options](const std::string& value) {
        options.idleExitSeconds =
            Number(value, 1, maxIdleSeconds, "--idle-exit takes seconds from 1 to " + std::to_string(maxIdleSeconds));
    });
}

// CLI11's own wording for a missing value or a stray word, in the
// simulator's: "--kind needs a value", "unknown option --colour".
std::string UsageError(const CLI::ParseError& failure) {
    std::string text = failure.what();
    // Only an ArgumentMismatch whose text starts with an option name is reworded. Everything else
    // passes through with CLI11's wording, and a ValidationError carries the Refuse text
    // unchanged.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&failure) != nullptr && text.compare(0, 2, "--") == 0) {
        // Keeps the text up to the first ':', so a message that starts "--baud:" becomes "--baud
        // needs a value (see --help)". With no ':', find gives npos and the whole text is kept.
        return text.substr(0, text.find(':')) + " needs a value (see --help)";
    }
    return text;
}

std::string StrayArgumentError(const std::string& argument) {
    // A leading '-' followed by more characters counts as an option. Its name is cut at '=', so
    // "--colour=red" gives "unknown option --colour (see --help)". A lone "-" falls through to the
    // second message.
    if (argument.compare(0, 1, "-") == 0 && argument.size() > 1) {
        return "unknown option " + argument.substr(0, argument.find('=')) + " (see --help)";
    }
    return "unexpected argument '" + argument + "' (see --help)";
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    // The reset means nothing from an earlier call survives. After a false return, options may
    // still hold values set by callbacks that ran before the failure.
    options = Options{};
    CLI::App app;
    // Unknown arguments are collected instead of thrown, so the simulator can word them itself
    // below.
    app.allow_extras();
    DefineOptions(app, options);
    DefineRunFileOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        error = UsageError(failure);
        return false;
    }
    // Only the first stray argument is reported, even when there are several.
    const std::vector<std::string> stray = app.remaining();
    if (!stray.empty()) {
        error = StrayArgumentError(stray.front());
        return false;
    }
    // This runs after parsing because the two options may come in either order. app.count also
    // catches an explicit "--replay-mismatch silent", even though that equals the default.
    if (app.count("--replay-mismatch") > 0 && options.replayPath.empty()) {
        error = "--replay-mismatch needs --replay (see --help)";
        return false;
    }
    return true;
}

// The text is a fixed literal. Its option names, ranges and examples match DefineOptions and
// DefineRunFileOptions only as long as both are edited together.
std::string HelpText() {
    return R"(translator-sim - a chiller protocol translator on a serial line, for
commissioning and tests without hardware.

Usage: translator-sim [options]

It answers as a YORK TALK comms TRANSLATOR or a TRANSLATOR XL: logon, chiller
link, monitor pages ("list f02,sNN") and point writes ("f01sNNpNNe...e"), with
the reply lengths a driver waits for. The first line on standard output names
the device to open, e.g. "device: /dev/pts/5" (with --link also "link: PATH").

Line:
  --device PATH        use this serial device (raw 8 bits, no parity, 1 stop
                       bit, --baud or 9600) instead of a new pseudo-terminal
  --link PATH          make a symbolic link PATH to the device (short names
                       for drivers that hold 11 characters: --link ./ttyV0);
                       removed on exit; an existing file that is not a link
                       is left alone and the simulator refuses to start
  --baud N             send at N baud (10 bit times a byte, paced on a
                       monotonic clock); default: as fast as the line takes it
  --delivery MODE      how the paced bytes reach the driver's side; no byte
                       comes earlier than its line time at --baud:
                       byte         one at a time, as each is in (default)
                       uart[:N]     a receive FIFO: bursts of N bytes (1-16,
                                    default 14), each at the line time of its
                                    last byte; the rest of a reply after 4
                                    byte times of silence
                       usb[:MS]     a USB adapter: packets of 62 bytes, or
                                    what has come when the latency timer
                                    (MS, 1-255, default 16 ms, started by a
                                    packet's first byte) runs out

Translator:
  --kind 0|1           0: YORK TALK comms TRANSLATOR ("access"), default
                       1: TRANSLATOR XL ("logon", password, "open link", "k4w")
  --password DIGIT     the TRANSLATOR XL logon password, one digit; default 7;
                       "any" accepts every digit. A wrong password is answered
                       with a 41-byte "INVALID PASSWORD" text, the same length
                       as the right one, and the translator stays logged off
  --link-password TEXT the TRANSLATOR XL link password; default k4w
  --units N            units 1..N answer (1-64); default 4. Every fourth unit
                       stands still, the others run
  --vary-pages         pages 1-5 change length from list to list: values
                       padded, bare or with two decimals (the same number in
                       more or fewer characters), and
                       every other list an alarm (P37 and a line before the
                       closing line of page 5); the list reply stays 430
                       bytes and every value decodes as without it

Faults (repeatable, applied in the order given):
  --fault KIND:FAULT[:ARG][:once|:times=N|:after=N|:every=N|:p=P]
     KIND   access logon password open linkpass close logoff list page
            switch setpoint unknown any
     FAULT  silent          no reply
            short[:N]       N bytes fewer (default 1)
            letter          the first byte replaced by X (Y if it was X)
            zero[:POS]      a zero byte at offset POS (default: the middle)
            extra[:N]       N bytes "+" after the reply (default 8)
            delay[:MS]      wait MS ms before replying (default 1000)
            gap[:MS]        wait MS ms between the bytes (default 50)
            babble[:MS]     after the reply keep sending "~" until the next
                            telegram arrives or MS ms pass (default 10000)
            noise[:N]       N bytes "~" before the reply (default 40)
            cr[:POS]        a carriage return in place of the byte at POS
                            (default: the middle)
            split[:MS]      pause MS ms after the first half of the reply
                            (default 1000)
            hangup[:exit|:reopen]
                            drop the line instead of replying, and log off.
                            exit (default): close it and end the simulator.
                            reopen: a new pseudo-terminal (its name on a new
                            "device:" line, --link moved to it) or the same
                            device opened again, 200 ms later
     once / times=N  fire only for the first one / N matching telegrams
     after=N         let the first N matching telegrams through unchanged
     every=N         fire on every Nth matching telegram (after those let
                     through): --fault list:silent:every=5
     p=P             fire with probability P (0 < P <= 1) on each telegram
                     it would fire on: --fault page:short:p=0.1 (the draws
                     follow --seed)
  The translator's state changes as usual whatever a fault does to the reply.

Scenario, state, seed and replay:
  --scenario FILE      monitor points that follow generators instead of the
                       simulated plant, from a TOML file (below); a bad file
                       is refused at start with file, line and reason (exit
                       status 2). Example: --scenario plant.toml
  --state FILE         load setpoints and relay contacts from FILE at start
                       (if it exists) and save them there after every write
                       that changes one (a temporary file, then a rename).
                       Example: --state sim-state.toml
  --seed N             make the run repeatable byte for byte: generators,
                       random walks and p= faults draw from N, and the run
                       keeps a time of its own (each telegram one second from
                       00:00:00, also on the first monitor screen). Without it
                       the seed is drawn and named in the transcript's first
                       line. Example: --seed 7 --scenario plant.toml
  --replay TRANSCRIPT  answer each telegram with the reply recorded for it in
                       a transcript of --transcript, in the order recorded
                       (faults still apply); a telegram other than the next
                       one recorded is a mismatch, noted in the transcript.
                       Example: --replay site.log --transcript desk.log
  --replay-mismatch silent|next|simulate
                       a mismatch gets: silent (default) no answer, and the
                       recorded telegram is still expected; next: the next
                       recorded reply all the same; simulate: the simulator's
                       own answer. Example: --replay site.log
                       --replay-mismatch simulate

Scenario file: one [[point]] table for each point that follows a generator,
with point (1-76), unit (without it: every unit; a unit's own wins), and
generator with its keys (times in seconds of the run):
  constant             value: a number, or one of a two-state point's words
  ramp                 min, max, period: min to max in a period, then again
  sine                 min, max, period: one wave between them a period
  random-walk          min, max, step[, start]: each second a change of at
                       most step, kept between min and max
  toggle               period[, start]: two-state points (ON/OFF,
                       MADE/OPEN...) show the other word every period
Values are shown as the page shows the point: one decimal, a whole number,
or one of its two words. An example with every generator:
translator-sim-scenario.toml among the documents (/usr/share/doc/vorev/).
For example, P01 of every unit between 43.5 and 46.5 F in ten minutes:
  [[point]]            point = 1, generator = "sine",
                       min = 43.5, max = 46.5, period = 600 (one key a line)

Run:
  --transcript FILE    record both directions (DTE: from the driver, DCE: to
                       it) with time stamps and escaped bytes, flushed per
                       telegram
  --exit-on-stdin-eof  end when standard input closes (a test parent that
                       dies takes the simulator with it)
  --idle-exit SECONDS  end after SECONDS without a telegram
  --version            the version, nothing else
  --help, -h           this text
  SIGINT, SIGTERM and SIGHUP end the simulator cleanly. Exit status: 0 after
  a clean stop, 1 when the line failed, 2 for a bad option or a refused file.

Answers (lengths in bytes):
  access 20, logon 23 ("PLEASE ENTER PASSWORD"), password 41,
  open link 74, link password 40, close link 59 (also with no link open),
  logoff 11, list 430 (contains "MONITOR UNIT") then five pages on a lone
  carriage return each, ending in "<enter>" (pages 1-4) or "\r*" (page 5),
  setpoint 36, on/off 36 (state 0) or 33 (state 1), both beginning with "P".
  Not logged on, link not open, unknown unit, point or telegram: a short
  error text of another length ("PLEASE LOG ON FIRST", ...).

Writes: YORK TALK comms TRANSLATOR "f01sUUpNNeSe" sets contact NN (0-8) of
  unit UU, "f01sUUpNNeVVVVVe" setpoint 1 (p09) or 2 (p10). TRANSLATOR XL
  writes to the chiller of the open link: s01 contacts p00-p08, s02 setpoints
  p01 and p02. Contact 1 starts and stops the unit; the next list shows it.

Examples:
  translator-sim --link ./ttyV0
  translator-sim --kind 1 --password 3 --baud 9600 --transcript sim.log
  translator-sim --fault list:short:5:once --fault page:silent:after=2
  translator-sim --fault setpoint:letter --fault close:delay:2000
  translator-sim --fault page:babble:3000 --exit-on-stdin-eof --idle-exit 60
  translator-sim --device /dev/ttyUSB0 --baud 9600 --kind 1
  translator-sim --baud 9600 --delivery uart       (bursts of 14 bytes)
  translator-sim --baud 57600 --delivery uart:16
  translator-sim --baud 19200 --delivery usb       (62 bytes or 16 ms)
  translator-sim --baud 9600 --delivery usb:2 --vary-pages
  translator-sim --scenario plant.toml --state sim-state.toml --seed 7
  translator-sim --fault any:delay:300:p=0.05 --fault list:silent:every=10
  translator-sim --replay site.log --replay-mismatch next
)";
}

}  // namespace translator_sim
