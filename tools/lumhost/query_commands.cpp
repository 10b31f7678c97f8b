// info and parse: the commands that ask the driver only and open no device.
#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "init_file.h"
#include "output.h"
#include "program_name.h"
#include "session.h"

namespace lumhost {

// Loads the driver without beginning a station and prints the driver's own info. A load failure is
// returned as it is.
int RunInfo(const Options& options) {
    HostSession session;
    const int loaded = LoadSessionDriver(options, session);
    if (loaded != kExitDone) return loaded;
    return WriteOut(InfoText(session.driver.info)) ? kExitDone : kExitOutput;
}

int RunParse(const Options& options) {
    HostSession session;
    int status = BeginStation(options, session);
    if (status != kExitDone) {
        EndStation(session);
        return status;
    }
    ParseRecord record;
    record.address = options.address;
    record.station = options.station;
    record.translator = session.translator;
    record.single = ParseTag(session, LUM_SINGLE_PARSE, options.address);
    record.block = ParseTag(session, LUM_BLOCK_PARSE, options.address);
    // The unit is worked out even when the single parse was refused, so the formatters must check
    // single.result before relying on it.
    record.unit = AddressedUnit(session.translator, record.single.params.unit);
    const std::string text = options.format == Format::kJson ? ParseJsonLine(record) : ParseTableText(record);
    if (!WriteOut(text)) status = kExitOutput;
    // The refusal message goes to standard error. It changes the status only when the output was
    // written without error, so kExitOutput wins.
    if (record.single.result != LUM_DONE && status == kExitDone) {
        Message("the driver refused the address " + JsonString(options.address) + " on a " +
                TranslatorName(session.translator) + " (see " + ProgramName() + " parse --help for the syntax)");
        status = kExitRefused;
    }
    EndStation(session);
    return status;
}

}  // namespace lumhost
