/*
 * Turns the command line into Options: --help, --keep and --smoke stand alone, and every other
 * name takes the next argument as its value, parsed by a helper that clears its target first. An
 * unknown name, a missing value or a value its helper rejects makes ParseOptions return false,
 * with the usage text already stored. Options apply in order, so --smoke overwrites what came
 * before it and later options override its settings.
 */
#include "options.h"

#include <cstdlib>
#include <cstring>

namespace vorev_line {
namespace {

constexpr char kUsage[] =
    "usage: vorev_line_bench [options]\n"
    "\n"
    "The real libvorev.so against the translator simulator paced at the baud rate, on pseudo-terminals.\n"
    "\n"
    "  --bauds LIST           baud rates of the line part (default 9600,19200,57600; none: skip)\n"
    "  --kinds LIST           translator kinds, 0 YORK TALK, 1 XL (default 0,1)\n"
    "  --reads N              timed block reads per station (default 5; 0: skip the operations)\n"
    "  --writes N             timed setpoint and switch writes each (default 4)\n"
    "  --timeouts LIST        read time-outs to check, 10 ms units (default 10,50,100; none: skip)\n"
    "  --baseline-reads N     block reads of the pyserial baseline per baud rate (default 5; 0: skip)\n"
    "  --modes LIST           block reads against the limit and a floor reader per simulator delivery\n"
    "                         mode, e.g. byte,uart,usb,byte+vary (uart:N, usb:MS; +vary: pages vary in\n"
    "                         length); every baud rate and kind of the run (default: skip)\n"
    "  --mode-reads N         block reads of the driver and of the floor reader per mode, baud rate and\n"
    "                         kind (default 5)\n"
    "  --stations LIST        stations served at once at 9600 Bd, e.g. 16,32,64 (default: skip)\n"
    "  --station-seconds S    block reads per station for S seconds (default 20)\n"
    "  --smoke                one block read at 57600 Bd, and one in mode uart+vary beside the floor\n"
    "  --keep                 keep the working directory with the transcripts; its path is printed\n"
    "  --markdown FILE        also write the figures as Markdown table rows\n"
    "  --library PATH         the driver (default: the one built with this program)\n"
    "  --python PATH          the interpreter with pyserial (default /usr/bin/python3)\n"
    "  --baseline PATH        the baseline client (default bench/line/baseline_client.py)\n";

// Comma-separated positive decimal numbers: "9600,19200" gives {9600, 19200} and "none" gives an
// empty list and true, while an empty text, "9600,,1" or "9600x" fail. A trailing comma, as in
// "9600,", is accepted.
template <typename Number>
bool ParseList(const char* text, std::vector<Number>* values) {
    values->clear();
    if (std::strcmp(text, "none") == 0) return true;
    const char* at = text;
    while (*at != '\0') {
        char* end = nullptr;
        const long value = std::strtol(at, &end, 10);
        if (end == at || value <= 0) return false;
        values->push_back(static_cast<Number>(value));
        // Steps past a comma before the check below, which still looks at the character strtol
        // stopped on.
        at = *end == ',' ? end + 1 : end;
        if (*end != ',' && *end != '\0') return false;
    }
    return !values->empty();
}

// The whole text must be one decimal number from 0 to 100000.
bool ParseCount(const char* text, int* value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 0 || parsed > 100000) return false;
    *value = static_cast<int>(parsed);
    return true;
}

// Names of delivery modes: byte, uart[:N], usb[:MS], each optionally "+vary".
bool ParseModes(const char* text, std::vector<std::string>* modes) {
    modes->clear();
    std::string rest = text;
    if (rest == "none") return true;
    // Each item is checked by its head before any ':' and, if a '+' follows, by the suffix, which
    // must be exactly "+vary": "uart:8+vary" passes, while "usb+fast" and an empty item fail; the
    // part after ':' is not checked.
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string mode = rest.substr(0, comma);
        const std::string delivery = mode.substr(0, mode.find('+'));
        const std::string head = delivery.substr(0, delivery.find(':'));
        const bool varied = mode.size() > delivery.size();
        if ((head != "byte" && head != "uart" && head != "usb") ||
            (varied && mode.substr(delivery.size()) != "+vary")) {
            return false;
        }
        modes->push_back(mode);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    return !modes->empty();
}

// Reads character by character: each 0 or 1 is one kind and commas are skipped, so "0,1" and "01"
// both give {0, 1} and duplicates are kept; any other character fails.
bool ParseKinds(const char* text, std::vector<int>* kinds) {
    kinds->clear();
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at == '0' || *at == '1') {
            kinds->push_back(*at - '0');
        } else if (*at != ',') {
            return false;
        }
    }
    return !kinds->empty();
}

// Cuts every part to kind 0 at 57600 Bd: one block read and no writes, one uart+vary mode read,
// and empty time-out, baseline and station lists; library, python, markdown and keep are left as
// they were.
void Smoke(Options* options) {
    options->bauds = {57600};
    options->kinds = {0};
    options->reads = 1;
    options->writes = 0;
    options->timeouts.clear();
    options->baselineReads = 0;
    options->stations.clear();
    // One mode that is not byte by byte, with pages that vary, read once.
    options->modes = {"uart+vary"};
    options->modeReads = 1;
}

}  // namespace

// *usage is set before any argument is read, so a caller can print it on any failure.
bool ParseOptions(int argc, char** argv, Options* options, std::string* usage) {
    *usage = kUsage;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // --help stops parsing at once; arguments after it are not looked at.
        if (name == "--help" || name == "-h") {
            options->help = true;
            return true;
        }
        if (name == "--keep") {
            options->keep = true;
            continue;
        }
        if (name == "--smoke") {
            Smoke(options);
            continue;
        }
        // A value-taking name as the last argument fails.
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        bool ok = true;
        if (name == "--bauds") {
            ok = ParseList(value, &options->bauds);
        } else if (name == "--kinds") {
            ok = ParseKinds(value, &options->kinds);
        } else if (name == "--reads") {
            ok = ParseCount(value, &options->reads);
        } else if (name == "--writes") {
            ok = ParseCount(value, &options->writes);
        } else if (name == "--timeouts") {
            ok = ParseList(value, &options->timeouts);
        } else if (name == "--baseline-reads") {
            ok = ParseCount(value, &options->baselineReads);
        } else if (name == "--modes") {
            ok = ParseModes(value, &options->modes);
        } else if (name == "--mode-reads") {
            // Unlike --reads, --mode-reads must be at least 1.
            ok = ParseCount(value, &options->modeReads) && options->modeReads > 0;
        } else if (name == "--stations") {
            ok = ParseList(value, &options->stations);
        } else if (name == "--station-seconds") {
            // Station seconds are whole numbers of at least 1.
            int seconds = 0;
            ok = ParseCount(value, &seconds) && seconds > 0;
            options->stationSeconds = seconds;
        } else if (name == "--markdown") {
            options->markdown = value;
        } else if (name == "--library") {
            options->library = value;
        } else if (name == "--python") {
            options->python = value;
        } else if (name == "--baseline") {
            options->baselineScript = value;
        } else {
            ok = false;
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace vorev_line
