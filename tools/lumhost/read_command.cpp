#include <algorithm>
#include <chrono>
#include <cstdio>

#include "commands.h"
#include "console.h"
#include "init_file.h"
#include "output.h"
#include "platform.h"
#include "poll_stats.h"
#include "session.h"
#include "station_io.h"

namespace lumhost {
namespace {

using Clock = std::chrono::steady_clock;

// After this many failed reads in a row the device is reopened and the
// translator logged on afresh: a translator that was power-cycled has
// forgotten the logon the station still counts on.
constexpr int kFailuresBeforeRecovery = 3;
constexpr unsigned kSleepSliceMs = 100;
constexpr std::size_t kInputChunk = 256;

enum class Wait { kGo, kStop };

Wait SleepUntil(Clock::time_point deadline) {
    for (;;) {
        if (Interrupted()) return Wait::kStop;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Wait::kGo;
        SleepMilliseconds(static_cast<unsigned>(std::min<long long>(left, kSleepSliceMs)));
    }
}

// One line of standard input, whatever its length; kStop at its end.
Wait WaitForInputLine() {
    char chunk[kInputChunk];
    for (;;) {
        if (Interrupted()) return Wait::kStop;
        if (std::fgets(chunk, sizeof chunk, stdin) == nullptr) return Wait::kStop;
        const std::size_t length = std::char_traits<char>::length(chunk);
        if (length > 0 && chunk[length - 1] == '\n') return Interrupted() ? Wait::kStop : Wait::kGo;
    }
}

// CloseCom, ReOpenCom and WarmStart: a fresh device and a fresh logon.
// ReOpenCom's result: LUM_DONE, or why the device cannot be opened again.
std::int32_t RecoverStation(HostSession& session) {
    Message(std::to_string(kFailuresBeforeRecovery) + " failed reads in a row: reopening " + session.device +
            " and logging on afresh");
    CallDriver(session.station, LUM_CLOSE_COM, nullptr, "CloseCom");
    const CallResult reopened = CallDriver(session.station, LUM_REOPEN_COM, nullptr, "ReOpenCom " + session.device);
    if (reopened.result != LUM_DONE) {
        ShowFailedCallLog("ReOpenCom");
        return reopened.result;
    }
    // cppcheck takes the braced initialiser for a statement that casts and drops a value.
    // cppcheck-suppress constStatement
    WarmStartParams warm{static_cast<std::uint16_t>(session.station.number)};
    CallDriver(session.station, LUM_WARM_START, &warm, "WarmStart: closing the link, logging off");
    return LUM_DONE;
}

std::string BlockTagRefusal(const HostSession& session, const std::string& address) {
    return "the driver refused " + address + " as a block tag on a " + TranslatorName(session.translator) +
           ": read and poll take a monitor address of point 1, M101 (YORK TALK comms TRANSLATOR) or M0101 "
           "(TRANSLATOR XL); see " +
           kProgramName + " parse " + address;
}

}  // namespace

int RunRead(const Options& options) {
    const bool polling = options.command == Command::kPoll;
    const std::string& address = options.address;
    HostSession session;
    RecordWriter writer;
    writer.format = options.format;
    const bool recordFailures = options.format != Format::kTable;

    int status = BeginStation(options, session);
    if (status != kExitDone) {
        EndStation(session);
        return status;
    }
    const ParsedTag tag = ParseTag(session, LUM_BLOCK_PARSE, address);
    if (tag.result != LUM_DONE) {
        const std::string message = BlockTagRefusal(session, address);
        Message(message);
        if (recordFailures)
            WriteRecord(writer, FailureRecord(session, tag, address, Outcome::kRefused, message), nullptr);
        EndStation(session);
        return kExitRefused;
    }
    status = OpenLine(session);
    if (status != kExitDone) {
        if (recordFailures) {
            WriteRecord(writer, FailureRecord(session, tag, address, Outcome::kDeviceFailure, "cannot open the device"),
                        nullptr);
        }
        EndStation(session);
        return status;
    }

    const long limit = polling ? options.count : 1;
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.intervalSeconds));
    PollStats stats;
    ReadRecord previous;
    bool havePrevious = false;
    bool recover = false;
    bool outputFailed = false;
    bool interrupted = false;
    int consecutiveFailures = 0;
    int lastFailure = kExitDone;
    Clock::time_point nextStart = Clock::now();
    for (long done = 0; limit == 0 || done < limit; ++done) {
        const Wait wait = options.stdinTrigger ? WaitForInputLine() : SleepUntil(nextStart);
        if (wait == Wait::kStop) {
            interrupted = Interrupted();
            break;
        }
        nextStart = Clock::now() + interval;
        ReadRecord record;
        const std::int32_t reopened = recover ? RecoverStation(session) : LUM_DONE;
        if (reopened != LUM_DONE) {
            record = FailureRecord(session, tag, address, Outcome::kDeviceFailure, "cannot reopen " + session.device);
            Message(record.message + ": check that the adapter is plugged in and no other program holds it");
            if (reopened == LUM_DEVICE_FAILED) ExplainDeviceFailure(session);
        } else {
            recover = false;
            record = ReadBlock(session, tag, address);
        }
        const bool ok = record.outcome == Outcome::kOk;
        CountRead(stats, ok, record.seconds);
        if (!WriteRecord(writer, record, polling && havePrevious ? &previous : nullptr)) {
            outputFailed = true;
            break;
        }
        if (ok) {
            consecutiveFailures = 0;
            previous = record;
            havePrevious = true;
        } else {
            lastFailure = ExitCodeFor(record.outcome);
            if (++consecutiveFailures % kFailuresBeforeRecovery == 0) recover = true;
        }
        if (Interrupted()) {
            interrupted = true;
            break;
        }
    }

    if (outputFailed) Message("standard output is closed: ending the station");
    const int ended = EndStation(session);
    if (polling) Message("poll " + address + ": " + StatsText(stats));
    if (outputFailed) return kExitOutput;
    if (!polling && interrupted && stats.reads == 0) return kExitInterrupted;
    if (lastFailure != kExitDone) return lastFailure;
    return ended;
}

}  // namespace lumhost
