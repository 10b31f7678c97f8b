/*
 * Runs the driver's block read and single write for one parsed address and turns the driver's
 * result into an Outcome. ReadBlock fills a ReadRecord with station, unit, address, time stamp,
 * duration and result, and on success adds the slot labels from the station context's receive
 * buffer. FailureRecord builds the same kind of record for reads that never reached the driver.
 * Failures are classed by result code and by whether any telegram was sent, then logged with
 * ShowFailedCallLog and told with Message.
 */
#include "station_io.h"

#include <chrono>

#include "console.h"
#include "init_file.h"

namespace lumhost {
namespace {

constexpr std::int32_t kBlockCount = 84;  // the count BlockParse requires of a block tag

// Wall-clock time since the epoch, so records carry an absolute time rather than a monotonic one.
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ReadRecord ReadBlock(HostSession& session, const ParsedTag& tag, const std::string& address) {
    ReadRecord record;
    record.station = session.station.number;
    record.unit = AddressedUnit(session.translator, tag.params.unit);
    record.address = address;
    // Cleared before the call so slots the driver does not fill keep their cleared value.
    ClearValues(record);

    BlockReadParams block{};
    // tagName points into address and values into record.values, so both must stay alive until
    // CallDriver returns.
    block.tagName = address.c_str();
    block.unit = tag.params.unit;
    block.pointKind = tag.params.pointKind;
    block.pointNumber = tag.params.pointNumber;
    // The driver gets this count along with the pointer, so record.values must hold at least
    // kBlockCount floats.
    block.blockSize = kBlockCount;
    block.values = record.values.data();
    const CallResult call = CallDriver(session.station, LUM_BLOCK_READ, &block, "BlockRead " + address);
    // Taken after the call returns, so the time marks the end of the exchange.
    record.timeNs = NowNs();
    record.seconds = call.seconds;
    record.result = call.result;
    if (call.result == LUM_DONE) {
        record.outcome = Outcome::kOk;
        record.labels = MonitorSlotLabels(session.station.context->rx, sizeof session.station.context->rx);
        return record;
    }
    // LUM_REFUSED counts as a refusal only when no telegram went out; after telegrams were sent it
    // falls to the last branch as a line failure.
    if (call.result == LUM_REFUSED && call.telegrams == 0) {
        record.outcome = Outcome::kRefused;
        record.message = "the driver refused to read " + address + " (result 1, nothing sent)";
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
    // kDeviceFailure maps to LUM_DEVICE_FAILED, and every other outcome to LUM_REFUSED.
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
    const CallResult call = CallDriver(session.station, LUM_SINGLE_WRITE, &block, "SingleWrite " + address);
    if (call.result == LUM_DONE) return Outcome::kOk;
    ShowFailedCallLog("SingleWrite " + address);
    // Any failure is split only by whether a telegram was sent, whatever the result code: none
    // means the driver refused, otherwise the line or translator failed.
    if (call.telegrams == 0) {
        Message("the driver refused to write " + FloatText(value) + " to " + address + ": no such control point on a " +
                TranslatorName(session.translator) + ", or a value its telegram cannot carry (nothing was sent)");
        return Outcome::kRefused;
    }
    Message("the translator did not accept " + FloatText(value) + " for " + address + ": " + LineHint(session));
    return Outcome::kLineFailure;
}

}  // namespace lumhost
