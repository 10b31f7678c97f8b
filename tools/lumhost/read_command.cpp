#include <algorithm>
#include <chrono>
#include <cstdio>

#include "commands.h"
#include "console.h"
#include "init_file.h"
#include "output.h"
#include "platform.h"
#include "poll_stats.h"
#include "program_name.h"
#include "read_structure.h"
#include "session.h"
#include "station_io.h"

namespace lumhost {
namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kSleepSliceMs = 100;
constexpr std::size_t kInputChunk = 256;

enum class Wait { kGo, kStop };

Wait SleepUntil(Clock::time_point deadline) {
    for (;;) {
        if (StopRequested()) return Wait::kStop;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Wait::kGo;
        SleepMilliseconds(static_cast<unsigned>(std::min<long long>(left, kSleepSliceMs)));
    }
}

// One line of standard input, whatever its length; kStop at its end.
Wait WaitForInputLine() {
    char chunk[kInputChunk];
    for (;;) {
        if (StopRequested()) return Wait::kStop;
        if (std::fgets(chunk, sizeof chunk, stdin) == nullptr) return Wait::kStop;
        const std::size_t length = std::char_traits<char>::length(chunk);
        if (length > 0 && chunk[length - 1] == '\n') return StopRequested() ? Wait::kStop : Wait::kGo;
    }
}

std::string BlockTagRefusal(const HostSession& session, const std::string& address) {
    return "the driver refused " + address + " as a block tag on a " + TranslatorName(session.translator) +
           ": read and poll take a monitor address of point 1, M101 (YORK TALK comms TRANSLATOR) or M0101 "
           "(TRANSLATOR XL); see " +
           ProgramName() + " parse " + address;
}

std::string RetryText(Clock::duration wait) {
    char text[48];
    std::snprintf(text, sizeof text, "next try in %.1f s", std::chrono::duration<double>(wait).count());
    return text;
}

// One address of the station and what its last read gave.
struct Target {
    std::string address;
    ParsedTag tag;
    ReadRecord previous;
    bool havePrevious = false;
    UnitStructure structure;  // where the unit's monitor lines stand
};

// The device across the rounds of reads.
struct LineState {
    bool open = false;
    bool tried = false;    // OpenLine had its try: later tries are RetryOpenLine's
    bool recover = false;  // reopen before the next round
    int consecutiveFailures = 0;
    int failedOpens = 0;  // rounds in a row that found no usable device
};

// Makes the device usable for a round of reads: opens it when it is not
// open, reopens it after failed reads. Empty when it can be read, else why
// not, in one line.
std::string PrepareLine(HostSession& session, LineState& line, const Options& options) {
    std::string why;
    if (!line.open) {
        if (!line.tried) {
            line.tried = true;
            return session.openFailure;  // OpenLine has told it already
        }
        if (RetryOpenLine(session, why)) {
            if (!options.quiet) Message(session.device + " is open again");
            line.open = true;
            return std::string();
        }
        if (!options.quiet) {
            Message(why + " (" + RetryText(BackOff(options.intervalSeconds, line.failedOpens + 1)) + ")");
        }
        return why;
    }
    if (!line.recover) return std::string();
    const std::int32_t reopened = RecoverStation(session);
    if (reopened == LUM_DONE) {
        line.recover = false;
        return std::string();
    }
    why = "cannot reopen " + session.device;
    Message(why + ": check that the adapter is plugged in and no other program holds it");
    if (reopened == LUM_DEVICE_FAILED) ExplainDeviceFailure(session);
    return why;
}

// Reads one address, or records why the device could not be read.
ReadRecord ReadTarget(HostSession& session, Target& target, const std::string& unavailable, const Options& options) {
    if (unavailable.empty()) {
        // Quiet: one line per failed read, the driver's log and the hints stay unshown.
        if (options.quiet) MuteMessages(true);
        ReadRecord record = ReadBlock(session, target.tag, target.address);
        if (options.quiet) MuteMessages(false);
        WithholdMovedValues(record, target.structure);
        if (record.outcome == Outcome::kMoved || (options.quiet && record.outcome != Outcome::kOk)) {
            Message(record.message);
        }
        return record;
    }
    ReadRecord record = FailureRecord(session, target.tag, target.address, Outcome::kDeviceFailure, unavailable);
    if (options.quiet) Message(target.address + ": " + unavailable);
    return record;
}

std::string AddressList(const std::vector<Target>& targets) {
    std::string list;
    for (const Target& target : targets) list += (list.empty() ? "" : " ") + target.address;
    return list;
}

}  // namespace

int RunRead(const Options& options) {
    const bool polling = options.command == Command::kPoll;
    HostSession session;
    RecordWriter writer;
    writer.format = options.format;
    writer.names = options.fields;

    int status = BeginStation(options, session);
    if (status != kExitDone) {
        EndStation(session);
        return status;
    }
    std::vector<Target> targets;
    for (const std::string& address : options.addresses) {
        Target target;
        target.address = address;
        target.tag = ParseTag(session, LUM_BLOCK_PARSE, address);
        if (target.tag.result != LUM_DONE) {
            const std::string message = BlockTagRefusal(session, address);
            Message(message);
            WriteRecord(writer, FailureRecord(session, target.tag, address, Outcome::kRefused, message), nullptr);
            status = kExitRefused;
        }
        targets.push_back(target);
    }
    if (status != kExitDone) {
        EndStation(session);
        return status;
    }
    if (options.quiet) MuteMessages(true);
    status = OpenLine(session);
    MuteMessages(false);
    // A poll waits for a device that is not there yet (an adapter not yet
    // plugged in) as it does for one lost mid-run; a read gives up.
    const bool waitForDevice = polling && status == kExitDeviceFailure;
    if (status != kExitDone && !waitForDevice) {
        if (options.quiet) Message(session.openFailure);
        // A simulator that did not start is no fault of the device: no record claims one.
        if (status != kExitSimulator) {
            for (const Target& target : targets) {
                WriteRecord(
                    writer,
                    FailureRecord(session, target.tag, target.address, Outcome::kDeviceFailure, session.openFailure),
                    nullptr);
            }
        }
        EndStation(session);
        if (StopRequested()) Message("interrupted: nothing was read");
        return status;
    }

    const long limit = polling ? options.count : 1;
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.intervalSeconds));
    PollStats stats;
    LineState line;
    line.open = status == kExitDone;
    line.tried = line.open;
    bool outputFailed = false;
    bool interrupted = false;
    int lastFailure = kExitDone;
    Clock::time_point nextStart = Clock::now();
    for (long round = 0; !outputFailed && !interrupted && (limit == 0 || round < limit); ++round) {
        const Wait wait = options.stdinTrigger ? WaitForInputLine() : SleepUntil(nextStart);
        if (wait == Wait::kStop) {
            interrupted = StopRequested();
            break;
        }
        const Clock::time_point started = Clock::now();
        if (options.quiet) MuteMessages(true);
        const std::string unavailable = PrepareLine(session, line, options);
        MuteMessages(false);
        line.failedOpens = unavailable.empty() ? 0 : line.failedOpens + 1;
        for (Target& target : targets) {
            const ReadRecord record = ReadTarget(session, target, unavailable, options);
            const bool ok = record.outcome == Outcome::kOk;
            CountRead(stats, ok, record.seconds);
            if (record.outcome == Outcome::kMoved) CountMoved(stats);
            if (!WriteRecord(writer, record, polling && target.havePrevious ? &target.previous : nullptr)) {
                outputFailed = true;
                break;
            }
            if (ok) {
                line.consecutiveFailures = 0;
                target.previous = record;
                target.havePrevious = true;
            } else {
                lastFailure = ExitCodeFor(record.outcome);
                // A read whose lines moved came over a working line: no reason to reopen it.
                const bool lineFailed = record.outcome != Outcome::kMoved;
                if (lineFailed && line.open && unavailable.empty() &&
                    ++line.consecutiveFailures % kFailuresBeforeRecovery == 0) {
                    line.recover = true;
                }
            }
            if (StopRequested()) {
                interrupted = true;
                break;
            }
        }
        nextStart = started + (line.failedOpens > 0 ? BackOff(options.intervalSeconds, line.failedOpens) : interval);
    }

    const std::string addresses = AddressList(targets);
    if (outputFailed) Message("standard output is closed: ending the station");
    if (interrupted) {
        Message(polling || stats.reads > 0 ? "interrupted: ending the station"
                                           : "interrupted before " + addresses + " was read: ending the station");
    }
    const int ended = EndStation(session);
    if (polling) Message("poll " + addresses + ": " + StatsText(stats));
    if (outputFailed) return kExitOutput;
    if (!polling && interrupted && stats.reads == 0) return kExitInterrupted;
    if (lastFailure != kExitDone) return lastFailure;
    return ended;
}

}  // namespace lumhost
