#include "chiller/point_write.h"

#include <cmath>
#include <cstring>

#include "base/log.h"
#include "chiller/link.h"
#include "chiller/setpoint_text.h"
#include "chiller/tag_name.h"
#include "serial/telegram.h"

namespace vorev {
namespace {

constexpr int kAttempts = 3;
constexpr std::int32_t kSetpointReply = 36;
constexpr std::int32_t kSwitchOffReply = 36;
constexpr std::int32_t kSwitchOnReply = 33;
constexpr char kAcceptedMark = 'P';

enum class PointClass { kSwitch, kSetpoint, kNone };

// Point classes and telegram templates of each translator kind.
struct WriteTable {
    std::int32_t switchLimit;    // on/off points: pointNumber up to this
    std::int32_t firstSetpoint;  // setpoints: this one and the next
    char setpointTemplate[18];   // characters 11-15 take the value
    char switchTemplate[14];     // character 11 takes the state
};

constexpr WriteTable kYorkTalkWrites{8, 9, "f01s01p0XeXXX.Xe\r", "f01s01p0XeXe\r"};
constexpr WriteTable kXlWrites{64, 65, "f01s02p0XeXXX.Xe\r", "f01s01p01eXe\r"};

constexpr std::size_t kValueAt = 10;  // character 11
constexpr std::size_t kStateAt = 10;  // character 11
constexpr std::size_t kPointAt = 8;   // character 9

const WriteTable* WritesFor(std::int32_t translator) {
    if (translator == kYorkTalkTranslator) return &kYorkTalkWrites;
    if (translator == kTranslatorXl) return &kXlWrites;
    return nullptr;
}

// A negative point number has no digit to send; the parse never gives one.
PointClass ClassOf(const WriteTable& writes, std::int32_t pointNumber) {
    if (pointNumber < 0) return PointClass::kNone;
    if (pointNumber <= writes.switchLimit) return PointClass::kSwitch;
    if (pointNumber == writes.firstSetpoint || pointNumber == writes.firstSetpoint + 1) return PointClass::kSetpoint;
    return PointClass::kNone;
}

bool ReplyAccepted(const StationContext& station) { return station.rx[0] == kAcceptedMark; }

// Returns 0 when the translator accepted the setpoint, 1 otherwise.
std::int32_t WriteSetpoint(StationContext& station, const WriteTable& writes, std::int32_t pointNumber,
                           const char (&value)[kSetpointTextLength]) {
    char telegram[sizeof writes.setpointTemplate];
    std::memcpy(telegram, writes.setpointTemplate, sizeof telegram);
    if (station.translator == kYorkTalkTranslator) {
        telegram[kPointAt - 1] = static_cast<char>('0' + pointNumber / 10);
        telegram[kPointAt] = static_cast<char>('0' + pointNumber % 10);
    } else {
        telegram[kPointAt] = static_cast<char>('1' + (pointNumber - writes.firstSetpoint));
    }
    std::memcpy(telegram + kValueAt, value, kSetpointTextLength);
    SendStr(station.port, telegram, static_cast<std::int32_t>(sizeof telegram - 1));
    const bool complete = ReceiveStr(station.port, station.rx, kSetpointReply).complete;
    DrainInput(station.port, station.timeout);
    if (!ReplyAccepted(station)) return 1;
    if (station.translator == kTranslatorXl && !CloseChillerAfterWrite(station)) return 1;
    return complete ? 0 : 1;
}

// Returns 0 when the translator accepted the switch, 1 otherwise.
std::int32_t WriteSwitch(StationContext& station, const WriteTable& writes, std::int32_t pointNumber, bool on) {
    char telegram[sizeof writes.switchTemplate];
    std::memcpy(telegram, writes.switchTemplate, sizeof telegram);
    if (station.translator == kYorkTalkTranslator) telegram[kPointAt] = static_cast<char>('0' + pointNumber);
    telegram[kStateAt] = on ? '1' : '0';
    SendStr(station.port, telegram, static_cast<std::int32_t>(sizeof telegram - 1));
    const bool complete = ReceiveStr(station.port, station.rx, on ? kSwitchOnReply : kSwitchOffReply).complete;
    if (!ReplyAccepted(station) || !complete) return 1;
    DrainInput(station.port, station.timeout);
    return 0;
}

// Logs on and, on a TRANSLATOR XL, opens the link afresh. False, logged,
// when the station cannot be brought to write.
bool PrepareLink(StationContext& station, const TagName& tag) {
    switch (LogOnAndOpenLink(station, OpenLink::kReopen)) {
        case LinkFailure::kNone: return true;
        case LinkFailure::kLogon:
            LogLine(kLevelDetail, "VorEV : SIngleWrite() YorkInit() failed. Tag '%s'", tag.text);
            return false;
        case LinkFailure::kCloseLink:
            LogLine(kLevelDetail, "VorEV : BlockWrite() CloseChiller() failed. Tag '%s'", tag.text);
            return false;
        case LinkFailure::kOpenLink:
            LogLine(kLevelDetail, "VorEV : BlockWrite() OpenChiller() failed. Tag '%s'", tag.text);
            return false;
    }
    return false;
}

}  // namespace

std::int32_t SingleWrite(DriverRequest* request) {
    StationContext& station = *request->context;
    const auto& block = *static_cast<const SingleWriteParams*>(request->params);
    const TagName tag = CopyTagName(block.tagName);

    if (block.pointKind == LUM_MONITOR_POINT) {
        LogLine(kLevelDetail, "VOREV: SingleWrite() not supported for tag '%s'", tag.text);
        return LUM_REFUSED;
    }
    const WriteTable* writes = WritesFor(station.translator);
    const PointClass pointClass = writes != nullptr ? ClassOf(*writes, block.pointNumber) : PointClass::kNone;
    if (pointClass == PointClass::kNone) {
        LogLine(kLevelDetail, "VorEV : SingleWrite() no such control point %d. Tag '%s'", block.pointNumber, tag.text);
        return LUM_REFUSED;
    }
    // The YORK TALK comms TRANSLATOR's write telegrams always address unit 1:
    // a write meant for another unit would change unit 1 instead.
    const char unitDigit = tag.text[1];
    if (station.translator == kYorkTalkTranslator && unitDigit >= '0' && unitDigit <= '9' && unitDigit != '1') {
        LogLine(kLevelDetail, "VorEV : SingleWrite() unit %d not writable on YORK TALK comms TRANSLATOR. Tag '%s'",
                unitDigit - '0', tag.text);
        return LUM_REFUSED;
    }
    // Values the telegram cannot carry faithfully are refused before anything
    // is sent.
    const float value = block.values != nullptr ? *block.values : NAN;
    char setpoint[kSetpointTextLength] = {};
    if (!std::isfinite(value) || (pointClass == PointClass::kSetpoint && !FormatSetpoint(value, setpoint))) {
        LogLine(kLevelDetail, "VorEV : SingleWrite() value cannot be sent. Tag '%s'", tag.text);
        return LUM_REFUSED;
    }

    if (!PrepareLink(station, tag)) {
        WaitOutLateReply(station.port, station.timeout);
        return LUM_REFUSED;
    }
    std::int32_t result = 1;
    int attempt = 1;
    for (; attempt <= kAttempts; ++attempt) {
        result = pointClass == PointClass::kSwitch ? WriteSwitch(station, *writes, block.pointNumber, value != 0.0f)
                                                   : WriteSetpoint(station, *writes, block.pointNumber, setpoint);
        if (result == 0) break;
        // A late answer to the failed attempt would stand in front of the
        // next reply read: the retry's, or the next request's list reply.
        WaitOutLateReply(station.port, station.timeout);
    }
    // The reply a retry accepted may be the late answer to an earlier
    // attempt: the translator then still answers the retry.
    if (result == 0 && attempt > 1) WaitOutLateReply(station.port, station.timeout);
    return result == 0 ? LUM_DONE : LUM_REFUSED;
}

std::int32_t SingleRead(DriverRequest* request) {
    const auto* block = request != nullptr ? static_cast<const SingleWriteParams*>(request->params) : nullptr;
    const TagName tag = CopyTagName(block != nullptr ? block->tagName : nullptr);
    LogLine(kLevelDetail, "VOREV: SIngleRead failed. Not supported. Tag '%s'", tag.text);
    return LUM_REFUSED;
}

std::int32_t BlockWrite(DriverRequest* request) {
    const auto* block = request != nullptr ? static_cast<const SingleWriteParams*>(request->params) : nullptr;
    const TagName tag = CopyTagName(block != nullptr ? block->tagName : nullptr);
    LogLine(kLevelDetail, "VOREV: BlockWrite() not supported. Tag '%s'", tag.text);
    return LUM_REFUSED;
}

}  // namespace vorev
