#include "commands.h"
#include "console.h"
#include "init_file.h"
#include "output.h"
#include "platform.h"
#include "session.h"
#include "station_io.h"

namespace lumhost {

int RunWrite(const Options& options) {
    const std::string& address = options.address;
    HostSession session;
    int status = BeginStation(options, session);
    if (status != kExitDone) {
        EndStation(session);
        return status;
    }
    const ParsedTag tag = ParseTag(session, LUM_SINGLE_PARSE, address);
    if (tag.result != LUM_DONE) {
        Message("the driver refused the address " + address + " on a " + TranslatorName(session.translator) + " (see " +
                kProgramName + " parse " + address + ")");
        EndStation(session);
        return kExitRefused;
    }
    if (tag.params.pointKind != LUM_CONTROL_POINT) {
        Message(address + " is a monitor point: only control points (C...) are written");
        EndStation(session);
        return kExitRefused;
    }
    status = OpenLine(session);
    if (status == kExitDone && Interrupted()) status = kExitInterrupted;
    if (status == kExitDone) {
        const Outcome outcome = WritePoint(session, tag, address, options.value);
        status = ExitCodeFor(outcome);
        if (outcome == Outcome::kOk && !WriteOut(address + " = " + FloatText(options.value) + " written\n")) {
            status = kExitOutput;
        }
    }
    const int ended = EndStation(session);
    return status != kExitDone ? status : ended;
}

}  // namespace lumhost
