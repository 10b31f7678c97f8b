/*
 * Runs a scripted commissioning session against the translator simulator. It starts the station
 * and parses a block tag and a setpoint tag, then opens the line and reads the block. It writes
 * the setpoint, reads the block again with the changed values marked, and ends the station. Each
 * step runs only while status is still kExitDone and no stop has been requested, so the first
 * failure skips the rest. EndStation is called in every case, and its status counts only if
 * nothing failed before.
 */
#include "commands.h"
#include "console.h"
#include "init_file.h"
#include "output.h"
#include "platform.h"
#include "program_name.h"
#include "session.h"
#include "station_io.h"

namespace lumhost {
namespace {

constexpr float kDemoSetpoint = 45.5f;

// The demo's block tag and setpoint of unit 1 on each translator kind.
const char* DemoBlockTag(int translator) { return translator == 1 ? "M0101" : "M101"; }
const char* DemoSetpoint(int translator) { return translator == 1 ? "C06501" : "C109"; }

bool Heading(const std::string& text) { return WriteOut("\n== " + text + "\n"); }

}  // namespace

int RunDemo(const Options& given) {
    Options options = given;
    // kUnset means --simulate was not given; the demo then simulates kind 0, and the translator
    // kind always follows the simulated one.
    if (options.simulate == kUnset) options.simulate = 0;
    options.translator = options.simulate;
    if (!SimulatorAvailable()) {
        Message("the demo needs the translator simulator, which runs on Linux only");
        return kExitSimulator;
    }
    HostSession session;
    int status = BeginStation(options, session);
    const std::string blockTag = DemoBlockTag(session.translator);
    const std::string setpoint = DemoSetpoint(session.translator);
    ParsedTag readTag;
    ParsedTag writeTag;
    if (status == kExitDone) {
        readTag = ParseTag(session, LUM_BLOCK_PARSE, blockTag);
        writeTag = ParseTag(session, LUM_SINGLE_PARSE, setpoint);
        // Both tags must parse before the line is opened, because the read and the write reuse
        // these parse results.
        if (readTag.result != LUM_DONE || writeTag.result != LUM_DONE) {
            Message("the driver refused the demo's addresses " + blockTag + " and " + setpoint);
            status = kExitRefused;
        }
    }
    if (status == kExitDone &&
        !WriteOut(ProgramName() + " demo: a commissioning session against the translator simulator (" +
                  TranslatorName(session.translator) + "), station " + std::to_string(options.station) + "\n")) {
        status = kExitOutput;
    }
    if (status == kExitDone) {
        status = OpenLine(session);
        if (status == kExitDone) {
            Heading("ColdStart on " + session.device + ": device open, translator link closed, logged off");
        }
    }
    ReadRecord first;
    if (status == kExitDone && !StopRequested()) {
        Heading("BlockRead " + blockTag + ": unit 1's monitor values");
        first = ReadBlock(session, readTag, blockTag);
        RecordWriter writer;
        if (!WriteRecord(writer, first, nullptr)) status = kExitOutput;
        // A failed read's outcome replaces the kExitOutput that a failed record write may have
        // set.
        if (first.outcome != Outcome::kOk) status = ExitCodeFor(first.outcome);
    }
    if (status == kExitDone && !StopRequested()) {
        Heading("SingleWrite " + setpoint + " = " + FloatText(kDemoSetpoint) + ": chilled water setpoint");
        const Outcome written = WritePoint(session, writeTag, setpoint, kDemoSetpoint);
        if (written != Outcome::kOk)
            status = ExitCodeFor(written);
        else if (!WriteOut("written\n"))
            status = kExitOutput;
    }
    if (status == kExitDone && !StopRequested()) {
        Heading("BlockRead " + blockTag + " again: * marks the values the write changed");
        const ReadRecord second = ReadBlock(session, readTag, blockTag);
        RecordWriter writer;
        // Passing the first record lets WriteRecord mark the values the write changed; first keeps
        // its outcome even when the earlier steps were skipped.
        if (!WriteRecord(writer, second, &first)) status = kExitOutput;
        if (second.outcome != Outcome::kOk) status = ExitCodeFor(second.outcome);
    }
    // A stop arriving during the last step leaves status at kExitDone, so it is turned into
    // kExitInterrupted here.
    if (status == kExitDone && StopRequested()) status = kExitInterrupted;
    // Read before EndStation, so the closing heading shows only when the line had been opened and
    // everything succeeded.
    const bool lineWasOpen = session.station.deviceOpen;
    const int ended = EndStation(session);
    if (status == kExitDone) status = ended;
    if (lineWasOpen && status == kExitDone) {
        Heading("EndLum: link closed, logged off, device closed");
        if (!WriteOut("demo done\n")) status = kExitOutput;
    }
    return status;
}

}  // namespace lumhost
