#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace translator_sim {
namespace {

constexpr long maxBaud = 4000000;
constexpr long maxIdleSeconds = 86400L * 7;
constexpr std::size_t maxLinkPassword = 32;

bool ParseNumber(const std::string& text, long low, long high, long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    value = std::strtol(text.c_str(), nullptr, 10);
    return errno == 0 && value >= low && value <= high;
}

// The value of an option given as "--name value" or "--name=value".
bool TakeValue(int argc, const char* const* argv, int& i, const std::string& inlineValue, bool hasInline,
               std::string& value) {
    if (hasInline) {
        value = inlineValue;
        return true;
    }
    if (i + 1 >= argc) return false;
    value = argv[++i];
    return true;
}

bool Apply(const std::string& name, const std::string& value, Options& options, std::string& error) {
    long number = 0;
    if (name == "--kind") {
        if (value != "0" && value != "1") {
            error = "--kind takes 0 (YORK TALK comms TRANSLATOR) or 1 (TRANSLATOR XL)";
            return false;
        }
        options.translator.kind = value == "1" ? TranslatorKind::xl : TranslatorKind::yorkTalk;
    } else if (name == "--device") {
        if (value.empty()) {
            error = "--device needs a path";
            return false;
        }
        options.line.devicePath = value;
    } else if (name == "--link") {
        if (value.empty()) {
            error = "--link needs a path";
            return false;
        }
        options.line.linkPath = value;
    } else if (name == "--baud") {
        if (!ParseNumber(value, 1, maxBaud, number)) {
            error = "--baud takes a rate from 1 to " + std::to_string(maxBaud);
            return false;
        }
        options.line.baud = number;
    } else if (name == "--password") {
        if (value == "any") {
            options.translator.anyPasswordDigit = true;
        } else if (value.size() == 1 && value[0] >= '0' && value[0] <= '9') {
            options.translator.anyPasswordDigit = false;
            options.translator.passwordDigit = value[0];
        } else {
            error = "--password takes one digit or 'any'";
            return false;
        }
    } else if (name == "--link-password") {
        if (value.empty() || value.size() > maxLinkPassword || value.find_first_of("\r\n") != std::string::npos) {
            error = "--link-password takes 1 to 32 characters without line ends";
            return false;
        }
        options.translator.linkPassword = value;
    } else if (name == "--units") {
        if (!ParseNumber(value, 1, maxUnits, number)) {
            error = "--units takes a count from 1 to " + std::to_string(maxUnits);
            return false;
        }
        options.translator.unitCount = static_cast<int>(number);
    } else if (name == "--transcript") {
        if (value.empty()) {
            error = "--transcript needs a file";
            return false;
        }
        options.transcriptPath = value;
    } else if (name == "--fault") {
        FaultRule rule;
        std::string why;
        if (!ParseFaultRule(value, rule, why)) {
            error = "--fault " + value + ": " + why;
            return false;
        }
        options.faults.push_back(rule);
    } else if (name == "--idle-exit") {
        if (!ParseNumber(value, 1, maxIdleSeconds, number)) {
            error = "--idle-exit takes seconds from 1 to " + std::to_string(maxIdleSeconds);
            return false;
        }
        options.idleExitSeconds = number;
    } else {
        error = "unknown option " + name + " (see --help)";
        return false;
    }
    return true;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    options = Options{};
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--exit-on-stdin-eof") {
            options.exitOnStdinEof = true;
            continue;
        }
        if (name.compare(0, 2, "--") != 0) {
            error = "unexpected argument '" + name + "' (see --help)";
            return false;
        }
        std::string inlineValue;
        const std::size_t equals = name.find('=');
        const bool hasInline = equals != std::string::npos;
        if (hasInline) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        std::string value;
        if (!TakeValue(argc, argv, i, inlineValue, hasInline, value)) {
            error = name + " needs a value (see --help)";
            return false;
        }
        if (!Apply(name, value, options, error)) return false;
    }
    return true;
}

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

Faults (repeatable, applied in the order given):
  --fault KIND:FAULT[:ARG][:once|:times=N|:after=N]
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
            hangup[:exit|:reopen]
                            drop the line instead of replying, and log off.
                            exit (default): close it and end the simulator.
                            reopen: a new pseudo-terminal (its name on a new
                            "device:" line, --link moved to it) or the same
                            device opened again, 200 ms later
     once / times=N  fire only for the first one / N matching telegrams
     after=N         let the first N matching telegrams through unchanged
  The translator's state changes as usual whatever a fault does to the reply.

Run:
  --transcript FILE    record both directions (DTE: from the driver, DCE: to
                       it) with time stamps and escaped bytes, flushed per
                       telegram
  --exit-on-stdin-eof  end when standard input closes (a test parent that
                       dies takes the simulator with it)
  --idle-exit SECONDS  end after SECONDS without a telegram
  --help, -h           this text
  SIGINT, SIGTERM and SIGHUP end the simulator cleanly.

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
)";
}

}  // namespace translator_sim
