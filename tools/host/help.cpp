/*
 * Holds the help texts as string literals built at compile time from shared option blocks and
 * platform macros. HelpText picks one by command and puts the program's name in place of the
 * "{program}" placeholder at run time. HelpTemplate maps a Command to its text and falls back to
 * the general overview. The option blocks (station, line, output) are pasted into each command's
 * text by the preprocessor, so editing one block changes every command that uses it. Exit statuses
 * and status names are written out by hand; only editing them alongside exit_codes.h and
 * OutcomeName keeps them matching.
 */
#include "help.h"

#include "program_name.h"

namespace lumhost {
namespace {

// Stands for the program's name as started; HelpText puts the name in.
#define LUMHOST_NAME "{program}"
#if defined(_WIN32)
// The example device used in every example line, given in the platform's own form so the examples
// can be copied as they stand.
#define LUMHOST_DEVICE_EXAMPLE "COM3"
#define LUMHOST_DEFAULT_LIBRARY "vorev.dll beside the program"
#else
#define LUMHOST_DEVICE_EXAMPLE "/dev/ttyUSB0"
// Continuation lines start with 23 spaces, the column where option descriptions begin ("
// --library PATH" plus seven spaces), so the wrapped default lines up under its option in
// kOverview.
#define LUMHOST_DEFAULT_LIBRARY                                   \
    "the one beside " LUMHOST_NAME                                \
    ", else\n"                                                    \
    "                       the installed " LUMHOST_DRIVER_SONAME \
    ", found as the loader\n"                                     \
    "                       finds libraries (LD_LIBRARY_PATH, its cache)"
#endif
#if defined(_WIN32)
// Windows has no simulator: no --simulate remark, no exit status 5 line, and demo is left out of
// the commands Ctrl-C can end.
#define SIMULATE_SETS_KIND ""
#define SIMULATOR_EXIT_CODE ""
#define INTERRUPTIBLE_COMMANDS "read or write"
#else
// SIMULATOR_EXIT_CODE ends in its own newline, so it slots between the lines for statuses 4 and
// 64.
#define SIMULATE_SETS_KIND " (--simulate sets the simulator's)"
#define SIMULATOR_EXIT_CODE "  5   the translator simulator could not be started\n"
#define INTERRUPTIBLE_COMMANDS "read, write or demo"
#endif

// The #if blocks sit between adjacent literals, which works because conditionals are resolved
// before the literals are joined into one string. The closing semicolon stands on its own line so
// that the last literal can lie inside a conditional. The listed exit codes follow the kExit
// constants.
const char kOverview[] = LUMHOST_NAME
    " - drives the vorev chiller driver as a process-control host does: for\n"
    "commissioning a station, checking the wiring and watching values.\n"
    "\n"
    "usage: " LUMHOST_NAME
    " COMMAND [ARGUMENTS] [OPTIONS]\n"
    "       " LUMHOST_NAME
    " COMMAND --help     more about one command\n"
    "\n"
    "commands:\n"
    "  info                 the driver's identity, station block size, default line\n"
    "  parse ADDRESS        check a tag address (no device needed)\n"
    "  read ADDRESS...      one block read: the unit's 83 monitor values\n"
    "  poll ADDRESS...      block reads at an interval, or one per input line\n"
    "  write ADDRESS VALUE  write a setpoint or switch a contact on or off\n"
#if !defined(_WIN32)
    "  demo                 a whole session against the translator simulator\n"
#endif
    "\n"
    "common options:\n"
    "  --library PATH       the driver library (default: " LUMHOST_DEFAULT_LIBRARY
    ")\n"
    "  -v                   show the driver's log with its levels ([ 0] and [32])\n"
    "  -vv                  also the telegram trace (DTE: sent, DCE: received)\n"
    "  -h, --help           help\n"
    "  Without -v the log of a failed driver command is shown after its failure.\n"
    "\n"
#if defined(_WIN32)
    "the program's name:\n"
    "  vorev.dll imports its log function err from the module KESTRO.exe, the name\n"
    "  of the process-control host's own program: this host must therefore be named\n"
    "  KESTRO.exe and lie beside vorev.dll, or the DLL does not load. Keep it in a\n"
    "  folder of its own: never copy it over the process-control host's KESTRO.exe,\n"
    "  which it would replace.\n"
    "\n"
#endif
    "exit status:\n"
    "  0   done\n"
    "  1   refused: the driver refused the address, point or value; nothing was sent\n"
    "  2   line failure: the translator did not answer as it should (cable, baud,\n"
    "      translator kind, unit number, read time-out), or a read's monitor lines\n"
    "      moved (status moved: its values are left out)\n"
    "  3   device failure: the device could not be opened or closed, or its name\n"
    "      does not fit the driver's 11 characters. When it does not open, the\n"
    "      message says why: no such device, permission denied, busy (and who\n"
    "      holds it) or not a serial device\n"
    "  4   the driver library could not be loaded\n" SIMULATOR_EXIT_CODE
    "  64  usage error\n"
    "  74  standard output, or the station's init file, could not be written\n"
    "  130 Ctrl-C ended " INTERRUPTIBLE_COMMANDS
    " before its work was done (nothing was\n"
    "      read or sent; the station was still ended). Ctrl-C once a driver command\n"
    "      runs lets it finish: the message says whether a write went out\n"
    "\n"
    "examples:\n"
    "  " LUMHOST_NAME
    " info\n"
    "  " LUMHOST_NAME
    " parse M0101 --translator 1\n"
    "  " LUMHOST_NAME " read M101 --device " LUMHOST_DEVICE_EXAMPLE
    "\n"
    "  " LUMHOST_NAME " poll M101 --device " LUMHOST_DEVICE_EXAMPLE
    " --interval 30 --format influx\n"
    "  " LUMHOST_NAME " write C109 45.5 --device " LUMHOST_DEVICE_EXAMPLE
    "\n"
#if !defined(_WIN32)
    "  " LUMHOST_NAME
    " demo\n"
    "  " LUMHOST_NAME " read M101 --simulate\n"
#endif
    ;

// Shared by parse, read and write. LUMHOST_NAME inside it is still the placeholder, and HelpText
// fills it in like any other.
#define STATION_OPTIONS                                                                         \
    "station:\n"                                                                                \
    "  --station N          station number, 0-65535 (default 1); names the station's init\n"    \
    "                       file vorEVnn.int (nn: at least two digits), which the driver\n"     \
    "                       reads from the working directory\n"                                 \
    "  --init-dir DIR       keep the init file in DIR instead: DIR becomes the working\n"       \
    "                       directory before the station starts\n"                              \
    "  --translator 0|1     set the translator kind in that init file: 0 YORK TALK comms\n"     \
    "                       TRANSLATOR, 1 TRANSLATOR XL" SIMULATE_SETS_KIND                     \
    ".\n"                                                                                       \
    "                       A new file gets the one line \"Plc Address = N\"; in an existing\n" \
    "                       file only its Plc Address line changes, the rest stays. Without\n"  \
    "                       it an existing file is used as it stands, and no file means the\n"  \
    "                       YORK TALK comms TRANSLATOR. " LUMHOST_NAME " says which file it used.\n"

#if defined(_WIN32)
// Empty on Windows, so LINE_OPTIONS needs no conditional of its own.
#define SIMULATE_OPTIONS ""
#else
#define SIMULATE_OPTIONS                                                               \
    "  --simulate [0|1]     start the translator simulator (translator-sim beside\n"   \
    "                       " LUMHOST_NAME                                             \
    ") on a pseudo-terminal and use it: no hardware needed;\n"                         \
    "                       0 YORK TALK comms TRANSLATOR (default), 1 TRANSLATOR XL\n" \
    "  --sim-option OPT     pass OPT to the simulator, e.g. --sim-option=--fault=list:silent\n"
#endif

#if defined(_WIN32)
// Follows FitWin32: the colon form is accepted, and two-digit ports are opened through the device
// namespace. The doubled backslashes in the literal print as \\.\COM10.
#define DEVICE_OPTION                                                                  \
    "  --device NAME        the serial port, needed: COM1 to COM256 (COM3, COM12:);\n" \
    "                       COM10 and up are opened as \\\\.\\COM10\n"
#else
// Follows FitPosix: a name that fits passes, a longer one is followed to its canonical path and
// then cut to its bare /dev/ name, and otherwise it is refused with the link hint FitPosix builds.
#define DEVICE_OPTION                                                                          \
    "  --device NAME        the serial device; needed (or --simulate). The driver holds\n"     \
    "                       11 characters: a longer path is followed to the device it names\n" \
    "                       (/dev/serial/by-id/... gives /dev/ttyUSB0, passed on as\n"         \
    "                       ttyUSB0, which the driver looks up under /dev/); a name that\n"    \
    "                       still does not fit is refused with a hint to make a short link\n"
#endif

// Shared by read, poll and write. It pulls in DEVICE_OPTION and SIMULATE_OPTIONS, which expand
// where LINE_OPTIONS is used, so all three must be defined before the first command text.
#define LINE_OPTIONS                                                                            \
    "line:\n" DEVICE_OPTION                                                                     \
    "  --baud N             bits per second, a rate the port takes (default: the driver's,\n"   \
    "                       9600); others are refused before the device is opened\n"            \
    "  --data-bits N        5-8 (default 8)\n"                                                  \
    "  --parity P           none, odd, even, mark or space (default none)\n"                    \
    "  --stop-bits S        1, 1.5 or 2 (default 1); 1.5 with 5 data bits only, 2 not with 5\n" \
    "  --timeout-ms MS      read time-out for replies, in milliseconds (default 1000); the\n"   \
    "                       driver counts in 10 ms units, so MS is rounded up to them;\n"       \
    "                       0 does not wait\n" SIMULATE_OPTIONS

// Shared by read and poll. The status words match OutcomeName's strings, and slots v00 to v82 are
// the 83 values a read shows.
#define FORMAT_OPTIONS                                                                        \
    "output:\n"                                                                               \
    "  --format F           table (default), csv, json (one object a line) or influx\n"       \
    "                       (InfluxDB line protocol: measurement chiller, tags address,\n"    \
    "                       station, unit; fields status, result, read_seconds and the\n"     \
    "                       values; ns time stamp). Every record carries its status: ok,\n"   \
    "                       refused, line_failure, device_failure or moved (the read's\n"     \
    "                       monitor lines stand in other slots than the unit's earlier\n"     \
    "                       reads or a well-formed page put them: its values are left\n"      \
    "                       out, its message names the slots). Slots the monitor text\n"      \
    "                       gives no value are '-' in a table, empty in csv, null in json\n"  \
    "                       and left out of influx. Records go to standard output, flushed\n" \
    "                       one by one; messages go to standard error.\n"                     \
    "  --fields points|slots csv and influx name a value by the point number of its\n"        \
    "                       monitor line, p01-p99 (default: \"P38 LCHW SETPOINT\" is p38),\n" \
    "                       or by its slot, v00-v82 (that line fills slot 41: v41)\n"         \
    "  -q, --quiet          standard error gets one line per failed read and nothing\n"       \
    "                       else on the way (for unattended loggers)\n"

// info needs no device, so it takes only --library.
const char kInfo[] = "usage: " LUMHOST_NAME
                     " info [--library PATH]\n"
                     "\n"
                     "Shows the driver's banner, the equipment it serves, the size of the station\n"
                     "block a host allocates, and the default line settings. Needs no device.\n"
                     "\n"
                     "example:\n"
                     "  " LUMHOST_NAME " info\n";

// parse opens no device, so only the station block goes in; its exit status is 0 or 1 alone.
const char kParse[] = "usage: " LUMHOST_NAME
                      " parse ADDRESS [--translator 0|1] [--station N] [--format table|json]\n"
                      "\n"
                      "Runs SingleParse and BlockParse (count 84) on a tag address and shows what\n"
                      "the driver made of it: valid or refused, unit, point kind and point number.\n"
                      "Needs no device; the translator kind comes from the station's init file.\n"
                      "\n"
                      "Addresses: a point-kind letter (C control point, M monitor point), three\n"
                      "digits, up to three more digits or spaces; eight characters at most.\n"
                      "  YORK TALK comms TRANSLATOR: unit digit at position 2, point at 3-4\n"
                      "    (M101: unit 1, point 1; C109: setpoint 1 of unit 1)\n"
                      "  TRANSLATOR XL: monitor unit at 2-3, point at 4-5 (M0101: unit 1);\n"
                      "    control point at 3-4, points 65/66 with a unit 1-64 at 5-6 (C06501)\n"
                      "A block tag (read, poll) is a monitor address of point 1.\n"
                      "\n" STATION_OPTIONS
                      "\n"
                      "exit status: 0 when SingleParse accepts the address, 1 when it refuses it.\n"
                      "\n"
                      "examples:\n"
                      "  " LUMHOST_NAME
                      " parse M101\n"
                      "  " LUMHOST_NAME " parse C06501 --translator 1 --format json\n";

// The semicolon on its own line lets the Linux-only simulate example be the last literal.
const char kRead[] = "usage: " LUMHOST_NAME
                     " read ADDRESS... [line options] [--format F]\n"
                     "\n"
                     "Starts the station (ColdStart: opens the device, closes the translator's\n"
                     "link and logs off; its pauses take about 8 s), reads the unit's monitor\n"
                     "pages once (BlockRead) and shows the 83 values with the monitor line each\n"
                     "comes from, then ends the station (EndLum, 3 s). The address is checked\n"
                     "with BlockParse first: it must be a block tag, M101 (YORK TALK comms\n"
                     "TRANSLATOR) or M0101 (TRANSLATOR XL). Several addresses (units of the\n"
                     "station on one device, M101 M201 M301) are read in turn, one record each.\n"
                     "\n" LINE_OPTIONS "\n" STATION_OPTIONS "\n" FORMAT_OPTIONS
                     "\n"
                     "exit status: 0 read, 1 address refused, 2 line failure or moved lines, 3\n"
                     "device failure\n"
                     "(see " LUMHOST_NAME
                     " --help).\n"
                     "\n"
                     "examples:\n"
                     "  " LUMHOST_NAME " read M101 --device " LUMHOST_DEVICE_EXAMPLE
                     "\n"
                     "  " LUMHOST_NAME " read M0101 --translator 1 --device " LUMHOST_DEVICE_EXAMPLE
                     " --format json\n"
#if !defined(_WIN32)
                     "  " LUMHOST_NAME " read M101 --simulate --format csv\n"
#endif
    ;

// poll uses the same three option blocks as read, plus its own timing options written out here.
const char kPoll[] = "usage: " LUMHOST_NAME
                     " poll ADDRESS... [--interval SECONDS | --stdin-trigger] [--count N]\n"
                     "              [line options] [--format F]\n"
                     "\n"
                     "Starts the station once and reads the block of each address in turn (one\n"
                     "record each) again and again: every --interval seconds (default 10,\n"
                     "counted from the start of each round), or once per line on standard input\n"
                     "with --stdin-trigger (Telegraf execd with signal = \"STDIN\", a Node-RED\n"
                     "exec node in daemon mode). It ends after --count rounds, at the end of the\n"
                     "input, or on Ctrl-C, always with EndLum,\n"
                     "and then prints reads, failures, failure rate and mean read time to\n"
                     "standard error. A failed read is a record too (its status says how it\n"
                     "failed); after three failures in a row the device is reopened and the\n"
                     "translator logged on afresh (CloseCom, ReOpenCom, WarmStart). While the\n"
                     "device cannot be opened (also when the poll starts before the adapter is\n"
                     "plugged in) it is tried again, one record per try, the pause doubling\n"
                     "from the interval up to a minute. SIGTERM ends a poll as Ctrl-C does.\n"
                     "\n"
                     "  --interval SECONDS   time between reads, above 0 (default 10; decimals allowed)\n"
                     "  --count N            stop after N rounds (one read of each address)\n"
                     "  --stdin-trigger      one round per input line; stop at the end of input\n"
                     "\n" LINE_OPTIONS "\n" STATION_OPTIONS "\n" FORMAT_OPTIONS
                     "\n"
                     "exit status: 0 when every read succeeded, else the code of the last failed\n"
                     "one (2 line failure or moved lines, 3 device failure); 1 address refused.\n"
                     "\n"
                     "examples:\n"
                     "  " LUMHOST_NAME " poll M101 --device " LUMHOST_DEVICE_EXAMPLE
                     " --interval 30\n"
                     "  " LUMHOST_NAME " poll M101 --device " LUMHOST_DEVICE_EXAMPLE
                     " --stdin-trigger --format influx\n"
#if !defined(_WIN32)
                     "  " LUMHOST_NAME " poll M101 --simulate --count 3 --interval 1 --format json\n"
#endif
    ;

// write takes the line and station blocks but no output block, since it prints a confirmation
// rather than records.
const char kWrite[] = "usage: " LUMHOST_NAME
                      " write ADDRESS VALUE [line options]\n"
                      "\n"
                      "Starts the station, checks the address with SingleParse, writes the value\n"
                      "(SingleWrite) and ends the station. VALUE is a number for a setpoint\n"
                      "(45.5, -2; above -10000 and below 100000) and on, off, 1 or 0 for a\n"
                      "contact; anything else is refused before the station starts. Only control\n"
                      "points (C...) are written; which are contacts depends on the translator:\n"
                      "  YORK TALK comms TRANSLATOR: C100-C108 contacts 0-8, C109 and C110\n"
                      "    setpoints 1 and 2 (the digit after C is the unit; only unit 1 is\n"
                      "    written: the translator's write telegram always addresses unit 1)\n"
                      "  TRANSLATOR XL: C000-C064 on/off (the translator's switch telegram\n"
                      "    starts and stops the unit), C06501 and C06601 setpoints 1 and 2 (the\n"
                      "    digits after 65/66, 01-64, are checked but not sent)\n"
                      "\n" LINE_OPTIONS "\n" STATION_OPTIONS
                      "\n"
                      "The confirmation shows what was sent: C109 = 45.12 sent as \"45.12\" (the\n"
                      "five characters of the setpoint telegram), C101 (contact 1) = on.\n"
                      "\n"
                      "exit status: 0 written, 1 refused (no such point or unit, or a value the\n"
                      "point cannot take), 2 the translator did not accept it, 3 device failure.\n"
                      "\n"
                      "examples:\n"
                      "  " LUMHOST_NAME " write C109 45.5 --device " LUMHOST_DEVICE_EXAMPLE
                      "\n"
                      "  " LUMHOST_NAME " write C101 off --device " LUMHOST_DEVICE_EXAMPLE
                      "\n"
                      "  " LUMHOST_NAME " write C06501 44 --translator 1 --device " LUMHOST_DEVICE_EXAMPLE "\n";

// kDemo exists on both platforms, so demo --help on Windows says why the demo cannot run.
const char kDemo[] =
#if defined(_WIN32)
    "usage: " LUMHOST_NAME
    " demo\n"
    "\n"
    "The demo runs against the translator simulator, which runs on Linux only.\n";
#else
    "usage: " LUMHOST_NAME
    " demo [--simulate 0|1] [--station N] [--timeout-ms MS] [-v|-vv]\n"
    "\n"
    "A whole commissioning session in one process against the translator\n"
    "simulator, no hardware needed: ColdStart, a block read shown as a table, a\n"
    "setpoint write (45.5), a second block read with the slots the write changed\n"
    "marked, EndLum. --simulate 1 runs it against a TRANSLATOR XL. The station's\n"
    "init file is written in the current directory. Takes about 12 seconds,\n"
    "most of it the driver's fixed pauses.\n"
    "\n"
    "examples:\n"
    "  " LUMHOST_NAME
    " demo\n"
    "  " LUMHOST_NAME " demo --simulate 1 -v\n";
#endif

// Returns the template with the placeholder still in it; kNone, kHelp and any value outside the
// enum get the overview.
const char* HelpTemplate(Command topic) {
    switch (topic) {
        case Command::kInfo: return kInfo;
        case Command::kParse: return kParse;
        case Command::kRead: return kRead;
        case Command::kPoll: return kPoll;
        case Command::kWrite: return kWrite;
        case Command::kDemo: return kDemo;
        case Command::kNone:
        case Command::kHelp: break;
    }
    return kOverview;
}

}  // namespace

std::string HelpText(Command topic) {
    constexpr char kPlaceholder[] = LUMHOST_NAME;
    // "{program}" has 9 characters, and sizeof also counts the terminating null, hence the minus
    // one.
    constexpr std::size_t kPlaceholderSize = sizeof kPlaceholder - 1;
    std::string text = HelpTemplate(topic);
    for (std::size_t at = text.find(kPlaceholder); at != std::string::npos;
         at = text.find(kPlaceholder, at + ProgramName().size())) {
        text.replace(at, kPlaceholderSize, ProgramName());
    }
    return text;
}

}  // namespace lumhost
