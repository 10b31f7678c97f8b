/*
 * Runs block reads, point writes and line recovery for an open station, and turns each driver
 * result into a record or a message. ReadBlock reads into a record's value array and, on success,
 * takes the monitor labels from the station's reply buffer; on failure it sorts out the cause and
 * shows the driver's log. WritePoint snapshots the reply buffer before the call to recover a reply
 * the driver does not trace. RecoverStation and BackOff serve a caller's retry loop after repeated
 * failures.
 */
#include "station_io.h"

#include <algorithm>
#include <chrono>

#include "console.h"
#include "driver_log.h"
#include "init_file.h"
#include "line_cause.h"
#include "write_value.h"

namespace lumhost {
namespace {

constexpr double kLongestBackOffSeconds = 60.0;
constexpr std::int32_t kBlockCount = 84;       // the count BlockParse requires of a block tag
constexpr std::size_t kWriteReplyLength = 36;  // the longest reply the driver reads for a write

// Wall-clock nanoseconds since the epoch, used as a record's time stamp.
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

LineSettings SettingsOf(const HostSession& session) {
    const Options& options = session.options;
    LineSettings line;
    line.device = session.device;
    line.baud = options.baud != kUnset ? options.baud : session.driver.info.defaultBaud;
    line.translator = TranslatorName(session.translator);
    return line;
}

// The start of the station's reply buffer as text: where the driver reads a
// write's reply, which it does not trace.
std::string ReplyBufferText(const HostSession& session) {
    const char* rx = session.station.context->rx;
    std::string text;
    static_assert(kWriteReplyLength <= sizeof StationContext::rx, "the reply fits the buffer");
    // Stops at the first NUL or after kWriteReplyLength bytes, so a buffer without a NUL is never
    // read past that length.
    for (std::size_t i = 0; i < kWriteReplyLength && rx[i] != '\0'; ++i) {
        text += rx[i];
    }
    return text;
}

}  // namespace

ReadRecord ReadBlock(HostSession& session, const ParsedTag& tag, const std::string& address) {
    ReadRecord record;
    record.station = session.station.number;
    record.unit = AddressedUnit(session.translator, tag.params.unit);
    record.address = address;
    // Values are cleared first; the driver then fills them through block.values.
    ClearValues(record);

    BlockReadParams block{};
    block.tagName = address.c_str();
    block.unit = tag.params.unit;
    block.pointKind = tag.params.pointKind;
    block.pointNumber = tag.params.pointNumber;
    // The same count BlockParse required for a block tag.
    block.blockSize = kBlockCount;
    block.values = record.values.data();
    const CallResult call = CallDriver(session.station, LUM_BLOCK_READ, &block, "BlockRead " + address);
    // The time stamp is taken after the call has returned.
    record.timeNs = NowNs();
    record.seconds = call.seconds;
    record.result = call.result;
    if (call.result == LUM_DONE) {
        record.outcome = Outcome::kOk;
        // Labels are taken from the reply buffer only on success, for the later structure check.
        record.labels = MonitorSlotLabels(session.station.context->rx, sizeof session.station.context->rx);
        return record;
    }
    // Result 1 with no telegram sent means the driver rejected the call itself; any other failure
    // is looked for first in the traced exchanges, then classed by its result code.
    if (call.result == LUM_REFUSED && call.telegrams == 0) {
        record.outcome = Outcome::kRefused;
        record.message = "the driver refused to read " + address + " (result 1, nothing sent)";
    } else if (const LineCause cause = FindLineCause(CallExchanges(), std::string()); cause.found) {
        record.outcome = Outcome::kLineFailure;
        record.message = "reading " + address + " failed (result " + std::to_string(call.result) +
                         "): " + LineCauseText(cause, SettingsOf(session));
    } else if (call.result == LUM_DEVICE_FAILED) {
        record.outcome = Outcome::kLineFailure;
        record.message = "no proper answer to the logon, the link or the list telegram for " + address +
                         " (result 2): " + LineHint(session);
    } else {
        record.outcome = Outcome::kLineFailure;
        record.message = "the monitor pages of " + address + " did not come complete (result " +
                         std::to_string(call.result) + "): " + LineHint(session);
    }
    ShowFailedCallLog("BlockRead " + address);
    Message(record.message);
    return record;
}

ReadRecord FailureRecord(const HostSession& session, const ParsedTag& tag, const std::string& address, Outcome outcome,
                         const std::string& message) {
    ReadRecord record;
    record.timeNs = NowNs();
    record.station = session.station.number;
    record.unit = AddressedUnit(session.translator, tag.params.unit);
    record.address = address;
    record.outcome = outcome;
    // Only two results are set: LUM_DEVICE_FAILED for a device failure and LUM_REFUSED for every
    // other outcome.
    record.result = outcome == Outcome::kDeviceFailure ? LUM_DEVICE_FAILED : LUM_REFUSED;
    record.message = message;
    ClearValues(record);
    return record;
}

Outcome WritePoint(HostSession& session, const ParsedTag& tag, const std::string& address, float value) {
    SingleWriteParams block{};
    block.tagName = address.c_str();
    block.unit = tag.params.unit;
    block.pointKind = tag.params.pointKind;
    block.pointNumber = tag.params.pointNumber;
    block.values = &value;
    // Taken before the call so the buffer before and after can be compared to find the reply the
    // driver read without tracing it.
    const std::string replyBefore = ReplyBufferText(session);
    const CallResult call = CallDriver(session.station, LUM_SINGLE_WRITE, &block, "SingleWrite " + address);
    if (call.result == LUM_DONE) return Outcome::kOk;
    ShowFailedCallLog("SingleWrite " + address);
    // No telegram sent means the driver refused the write before using the line.
    if (call.telegrams == 0) {
        Message("the driver refused to write " + FloatText(value) + " to " + address + ": no such control point on a " +
                TranslatorName(session.translator) + ", or a value its telegram cannot carry (nothing was sent)");
        return Outcome::kRefused;
    }
    const std::vector<TracedExchange> exchanges = CallExchanges();
    const LineCause cause =
        FindLineCause(exchanges, UntracedWriteReply(replyBefore, ReplyBufferText(session), exchanges));
    // A contact point is shown as on or off, any non-zero value being on; other points as numbers.
    const bool contact = ClassOfControlPoint(session.translator, tag.params.pointNumber) == ControlPointClass::kContact;
    const std::string shown = contact ? (value != 0.0f ? "on" : "off") : FloatText(value);
    Message(WriteFailureText(cause, SettingsOf(session), shown, address));
    return Outcome::kLineFailure;
}

std::int32_t RecoverStation(HostSession& session) {
    Message(std::to_string(kFailuresBeforeRecovery) + " failed reads in a row: reopening " + session.device +
            " and logging on afresh");
    // Only ReOpenCom's result decides what is returned; CloseCom's and WarmStart's are not looked
    // at.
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

std::chrono::steady_clock::duration BackOff(double intervalSeconds, int failedAttempts) {
    double seconds = intervalSeconds;
    // The cap is a minute, or the interval itself when that is longer, so a long interval is never
    // shortened.
    const double longest = std::max(intervalSeconds, kLongestBackOffSeconds);
    // Doubles once for each failure after the first: interval 5 s with 3 failures gives 5, 10, 20
    // s; with 6 failures it reaches 80 and is capped at 60; 0 or 1 failures give the interval.
    for (int i = 1; i < failedAttempts && seconds < longest; ++i) seconds *= 2.0;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::min(seconds, longest)));
}

}  // namespace lumhost
