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

// Waits between attempts while the device cannot be used: the interval,
// doubled after each failed attempt up to a minute (or the interval when it
// is longer), so that a missing adapter does not flood the log.
constexpr double kLongestBackOffSeconds = 60.0;

Clock::duration BackOff(double intervalSeconds, int failedAttempts) {
    double seconds = intervalSeconds;
    const double longest = std::max(intervalSeconds, kLongestBackOffSeconds);
    for (int i = 1; i < failedAttempts && seconds < longest; ++i) seconds *= 2.0;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::min(seconds, longest)));
}

std::string RetryText(Clock::duration wait) {
    char text[48];
    std::snprintf(text, sizeof text, "next try in %.1f s", std::chrono::duration<double>(wait).count());
    return text;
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
    // A poll waits for a device that is not there yet (an adapter not yet
    // plugged in) as it does for one lost mid-run; a read gives up.
    const bool waitForDevice = polling && status == kExitDeviceFailure;
    if (status != kExitDone && !waitForDevice) {
        if (recordFailures) {
            WriteRecord(writer, FailureRecord(session, tag, address, Outcome::kDeviceFailure, "cannot open the device"),
                        nullptr);
        }
        EndStation(session);
        if (StopRequested()) Message("interrupted: nothing was read");
        return status;
    }

    const long limit = polling ? options.count : 1;
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.intervalSeconds));
    PollStats stats;
    ReadRecord previous;
    bool havePrevious = false;
    bool lineOpen = status == kExitDone;
    bool firstAttempt = true;  // OpenLine was the first one
    bool recover = false;
    bool outputFailed = false;
    bool interrupted = false;
    int consecutiveFailures = 0;
    int failedOpens = 0;  // tries in a row that found no device
    int lastFailure = kExitDone;
    Clock::time_point nextStart = Clock::now();
    for (long done = 0; limit == 0 || done < limit; ++done) {
        const Wait wait = options.stdinTrigger ? WaitForInputLine() : SleepUntil(nextStart);
        if (wait == Wait::kStop) {
            interrupted = StopRequested();
            break;
        }
        ReadRecord record;
        std::int32_t reopened = LUM_DONE;
        if (!lineOpen) {
            std::string why;
            if (!firstAttempt && RetryOpenLine(session, why)) {
                Message(session.device + " is open again");
                lineOpen = true;
            } else {
                if (!firstAttempt)
                    Message(why + " (" + RetryText(BackOff(options.intervalSeconds, failedOpens + 1)) + ")");
                reopened = LUM_DEVICE_FAILED;
            }
        } else if (recover) {
            reopened = RecoverStation(session);
        }
        firstAttempt = false;
        if (reopened != LUM_DONE) {
            const std::string device = session.device.empty() ? options.device : session.device;
            record = FailureRecord(session, tag, address, Outcome::kDeviceFailure,
                                   (lineOpen ? "cannot reopen " : "cannot open ") + device);
            if (lineOpen) {
                Message(record.message + ": check that the adapter is plugged in and no other program holds it");
                if (reopened == LUM_DEVICE_FAILED) ExplainDeviceFailure(session);
            }
            ++failedOpens;
        } else {
            recover = false;
            failedOpens = 0;
            record = ReadBlock(session, tag, address);
        }
        nextStart = Clock::now() + (failedOpens > 0 ? BackOff(options.intervalSeconds, failedOpens) : interval);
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
            if (lineOpen && ++consecutiveFailures % kFailuresBeforeRecovery == 0) recover = true;
        }
        if (StopRequested()) {
            interrupted = true;
            break;
        }
    }

    if (outputFailed) Message("standard output is closed: ending the station");
    if (interrupted) {
        Message(polling || stats.reads > 0 ? "interrupted: ending the station"
                                           : "interrupted before " + address + " was read: ending the station");
    }
    const int ended = EndStation(session);
    if (polling) Message("poll " + address + ": " + StatsText(stats));
    if (outputFailed) return kExitOutput;
    if (!polling && interrupted && stats.reads == 0) return kExitInterrupted;
    if (lastFailure != kExitDone) return lastFailure;
    return ended;
}

}  // namespace lumhost
