#include "fault_matrix.h"

#include <cstring>

namespace vorev_reliability {

// A lifecycle command's preparation (a cold start, and a block read before
// WarmStart, EndLum and CloseCom) sends one "close link" and one "logoff":
// after=1 keeps the fault for the command's own.
const Target kTargets[] = {
    {"ColdStart_close", Command::kColdStart, "close", "close", 0, false},
    {"ColdStart_logoff", Command::kColdStart, "logoff", "logoff", 0, false},
    {"WarmStart_close", Command::kWarmStart, "close", "close", 1, false},
    {"EndLum_close", Command::kEndLum, "close", "close", 1, false},
    {"EndLum_logoff", Command::kEndLum, "logoff", "logoff", 1, false},
    {"CloseCom_logoff", Command::kCloseCom, "logoff", "logoff", 1, false},
    {"BlockRead_logon", Command::kBlockRead, "access", "password", 0, false},
    {"BlockRead_link", Command::kBlockRead, nullptr, "open", 0, false},
    {"BlockRead_list", Command::kBlockRead, "list", "list", 0, false},
    {"BlockRead_listOnce", Command::kBlockRead, "list", "list", 0, true},
    {"BlockRead_page", Command::kBlockRead, "page", "page", 0, false},
    {"Setpoint_setpoint", Command::kWriteSetpoint, "setpoint", "setpoint", 0, false},
    {"Setpoint_setpointOnce", Command::kWriteSetpoint, "setpoint", "setpoint", 0, true},
    {"Setpoint_close", Command::kWriteSetpoint, nullptr, "close", 1, false},
    {"Switch_switch", Command::kWriteSwitch, "switch", "switch", 0, false},
};
const std::size_t kTargetCount = sizeof kTargets / sizeof kTargets[0];

// The read time-out of the cells is 200 ms: "slow" answers within it, "late"
// after every attempt of every command has given up. "babble" keeps sending
// at about 1000 bytes a second (a 9600-baud line); "flood" at about 92000 (a
// 921600-baud line), far faster than a discard read of 512 bytes in 50 ms
// takes them, so the discard before each telegram ends on its time bound.
// "hangup" drops the line instead of the reply; "cut" in the middle of it.
const Fault kFaults[] = {
    {"none", nullptr, nullptr, false},          {"silent", "silent", nullptr, false},
    {"short", "short", nullptr, false},         {"letter", "letter", nullptr, false},
    {"zero", "zero", nullptr, false},           {"extra", "extra", nullptr, false},
    {"slow", "delay:50", nullptr, false},       {"late", "delay:2500", nullptr, false},
    {"babble", "babble:60000", nullptr, false}, {"flood", "babble:120000", "921600", false},
    {"hangup", "hangup", nullptr, false},       {"cut", "gap:40", nullptr, true},
};
const std::size_t kFaultCount = sizeof kFaults / sizeof kFaults[0];

namespace {
constexpr Outcome kNone{-1, 0, 0};
constexpr Values kMayShift = Values::kMayShift;
}  // namespace

// {result, loggedOn, chillerOpen[, or this result]} after the command, and
// for block reads kMayShift where a success may carry values in the wrong
// slots. "*" stands for every fault the target has no row of its own for.
const MatrixRow kMatrix[] = {
    // Start and stop never fail on what the translator answers: only a device
    // that cannot be opened or closed gives 2.
    {"ColdStart_close", "*", {0, 0, 0}, {0, 0, 0}},
    {"ColdStart_logoff", "*", {0, 0, 0}, {0, 0, 0}},
    {"WarmStart_close", "*", {0, 0, 0}, {0, 0, 0}},
    {"EndLum_close", "*", {0, 1, 0}, {0, 1, 1}},
    {"EndLum_logoff", "*", {0, 1, 0}, {0, 1, 1}},
    {"CloseCom_logoff", "*", {0, 1, 0}, {0, 1, 1}},

    // Logon replies are judged by their length alone; a failed logon is 2.
    // The noise after a YORK TALK logon reply comes before the list reply.
    {"BlockRead_logon", "none", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_logon", "silent", {2, 0, 0}, {2, 0, 0}},
    {"BlockRead_logon", "short", {2, 0, 0}, {2, 0, 0}},
    {"BlockRead_logon", "letter", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_logon", "zero", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_logon", "extra", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_logon", "slow", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_logon", "late", {2, 0, 0}, {2, 0, 0}},
    {"BlockRead_logon", "babble", {0, 1, 0}, {0, 1, 1}, kMayShift},
    {"BlockRead_logon", "flood", {0, 1, 0}, {0, 1, 1}, kMayShift},
    {"BlockRead_logon", "hangup", {2, 0, 0}, {2, 0, 0}},
    {"BlockRead_logon", "cut", {2, 0, 0}, {2, 0, 0}},

    // The TRANSLATOR XL's link: a failed open is 2, the logon stands.
    {"BlockRead_link", "none", kNone, {0, 1, 1}},
    {"BlockRead_link", "silent", kNone, {2, 1, 0}},
    {"BlockRead_link", "short", kNone, {2, 1, 0}},
    {"BlockRead_link", "letter", kNone, {0, 1, 1}},
    {"BlockRead_link", "zero", kNone, {0, 1, 1}},
    {"BlockRead_link", "extra", kNone, {0, 1, 1}},
    {"BlockRead_link", "slow", kNone, {0, 1, 1}},
    {"BlockRead_link", "late", kNone, {2, 1, 0}},
    {"BlockRead_link", "babble", kNone, {0, 1, 1}},
    {"BlockRead_link", "flood", kNone, {0, 1, 1}, kMayShift},
    {"BlockRead_link", "hangup", kNone, {2, 1, 0}},
    {"BlockRead_link", "cut", kNone, {2, 1, 0}},

    // The list reply, three attempts: short or missing is 2; a zero byte
    // inside it (the text would end there and shift every later slot) is 1.
    // A flood after it goes on into the pages (see below).
    {"BlockRead_list", "none", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_list", "silent", {2, 1, 0}, {2, 1, 1}},
    {"BlockRead_list", "short", {2, 1, 0}, {2, 1, 1}},
    {"BlockRead_list", "letter", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_list", "zero", {1, 1, 0}, {1, 1, 1}},
    {"BlockRead_list", "extra", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_list", "slow", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_list", "late", {2, 1, 0}, {2, 1, 1}},
    {"BlockRead_list", "babble", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_list", "flood", {0, 1, 0, 1}, {0, 1, 1, 1}, kMayShift},
    {"BlockRead_list", "hangup", {2, 1, 0}, {2, 1, 1}},
    {"BlockRead_list", "cut", {2, 1, 0}, {2, 1, 1}},

    // Once: the second attempt reads the unit, unless the translator is still
    // busy with the late reply or gone.
    {"BlockRead_listOnce", "*", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_listOnce", "flood", {0, 1, 0, 1}, {0, 1, 1, 1}, kMayShift},
    {"BlockRead_listOnce", "late", {2, 1, 0}, {2, 1, 1}},
    {"BlockRead_listOnce", "hangup", {2, 1, 0}, {2, 1, 1}},
    {"BlockRead_listOnce", "cut", {2, 1, 0}, {2, 1, 1}},

    // Pages: a page without its end mark is 1. A late page keeps the
    // translator from answering the next attempts' list telegrams, and after
    // a hang-up the line is gone: the last attempt's list failure (2) decides.
    // Under a flood the noise before a page can outgrow the page buffer, so
    // that no end mark is found (1), or not (0), as the machine's load has it.
    {"BlockRead_page", "none", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_page", "silent", {1, 1, 0}, {1, 1, 1}},
    {"BlockRead_page", "short", {1, 1, 0}, {1, 1, 1}},
    {"BlockRead_page", "letter", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_page", "zero", {1, 1, 0}, {1, 1, 1}},
    {"BlockRead_page", "extra", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_page", "slow", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_page", "late", {2, 1, 0}, {2, 1, 1}},
    {"BlockRead_page", "babble", {0, 1, 0}, {0, 1, 1}},
    {"BlockRead_page", "flood", {0, 1, 0, 1}, {0, 1, 1, 1}, kMayShift},
    {"BlockRead_page", "hangup", {2, 1, 0}, {2, 1, 1}},
    {"BlockRead_page", "cut", {2, 1, 0}, {2, 1, 1}},

    // Writes: a reply that is complete and begins with P is accepted
    // (whatever follows, a zero byte included); anything else, three times,
    // is 1. On a TRANSLATOR XL an accepted setpoint closes the link
    // (chillerOpen 0); a short reply beginning with P closes it too before
    // the write fails.
    {"Setpoint_setpoint", "none", {0, 1, 0}, {0, 1, 0}},
    {"Setpoint_setpoint", "silent", {1, 1, 0}, {1, 1, 1}},
    {"Setpoint_setpoint", "short", {1, 1, 0}, {1, 1, 0}},
    {"Setpoint_setpoint", "letter", {1, 1, 0}, {1, 1, 1}},
    {"Setpoint_setpoint", "zero", {0, 1, 0}, {0, 1, 0}},
    {"Setpoint_setpoint", "extra", {0, 1, 0}, {0, 1, 0}},
    {"Setpoint_setpoint", "slow", {0, 1, 0}, {0, 1, 0}},
    {"Setpoint_setpoint", "late", {1, 1, 0}, {1, 1, 1}},
    {"Setpoint_setpoint", "babble", {0, 1, 0}, {0, 1, 0}},
    {"Setpoint_setpoint", "flood", {0, 1, 0}, {0, 1, 0}},
    {"Setpoint_setpoint", "hangup", {1, 1, 0}, {1, 1, 1}},
    {"Setpoint_setpoint", "cut", {1, 1, 0}, {1, 1, 1}},

    // Once: the second attempt is accepted. On a TRANSLATOR XL a short reply
    // has already closed the link, and the retries go to a closed link: 1.
    {"Setpoint_setpointOnce", "*", {0, 1, 0}, {0, 1, 0}},
    {"Setpoint_setpointOnce", "short", {0, 1, 0}, {1, 1, 0}},
    {"Setpoint_setpointOnce", "late", {1, 1, 0}, {1, 1, 1}},
    {"Setpoint_setpointOnce", "hangup", {1, 1, 0}, {1, 1, 1}},
    {"Setpoint_setpointOnce", "cut", {1, 1, 0}, {1, 1, 1}},

    // The XL's close after an accepted setpoint: unanswered, the write fails
    // and the station still counts the link as open.
    {"Setpoint_close", "none", kNone, {0, 1, 0}},
    {"Setpoint_close", "silent", kNone, {1, 1, 1}},
    {"Setpoint_close", "short", kNone, {1, 1, 1}},
    {"Setpoint_close", "letter", kNone, {0, 1, 0}},
    {"Setpoint_close", "zero", kNone, {0, 1, 0}},
    {"Setpoint_close", "extra", kNone, {0, 1, 0}},
    {"Setpoint_close", "slow", kNone, {0, 1, 0}},
    {"Setpoint_close", "late", kNone, {1, 1, 1}},
    {"Setpoint_close", "babble", kNone, {0, 1, 0}},
    {"Setpoint_close", "flood", kNone, {0, 1, 0}},
    {"Setpoint_close", "hangup", kNone, {1, 1, 1}},
    {"Setpoint_close", "cut", kNone, {1, 1, 1}},

    {"Switch_switch", "none", {0, 1, 0}, {0, 1, 1}},
    {"Switch_switch", "silent", {1, 1, 0}, {1, 1, 1}},
    {"Switch_switch", "short", {1, 1, 0}, {1, 1, 1}},
    {"Switch_switch", "letter", {1, 1, 0}, {1, 1, 1}},
    {"Switch_switch", "zero", {0, 1, 0}, {0, 1, 1}},
    {"Switch_switch", "extra", {0, 1, 0}, {0, 1, 1}},
    {"Switch_switch", "slow", {0, 1, 0}, {0, 1, 1}},
    {"Switch_switch", "late", {1, 1, 0}, {1, 1, 1}},
    {"Switch_switch", "babble", {0, 1, 0}, {0, 1, 1}},
    {"Switch_switch", "flood", {0, 1, 0}, {0, 1, 1}},
    {"Switch_switch", "hangup", {1, 1, 0}, {1, 1, 1}},
    {"Switch_switch", "cut", {1, 1, 0}, {1, 1, 1}},
};
const std::size_t kMatrixRowCount = sizeof kMatrix / sizeof kMatrix[0];

// The read time-out is 200 ms; the driver waits out a failed attempt until
// the line has been quiet for 400 ms.
const MovedValueCase kMovedValueCases[] = {
    // A late reply: waited out before the retry (300 ms), or taken for the
    // retry's reply, the retry's own answer then waited out (700 ms).
    {"late list reply, waited out",
     {"listLate300", Command::kBlockRead, "list", "list", 0, true},
     {"late300", "delay:300", nullptr, false},
     {0, 1, 0},
     {0, 1, 1},
     Values::kExact},
    {"late list reply, taken for the retry's",
     {"listLate700", Command::kBlockRead, "list", "list", 0, true},
     {"late700", "delay:700", nullptr, false},
     {0, 1, 0},
     {0, 1, 1},
     Values::kExact},
    {"late page",
     {"pageLate300", Command::kBlockRead, "page", "page", 1, true},
     {"late300", "delay:300", nullptr, false},
     {0, 1, 0},
     {0, 1, 1},
     Values::kExact},
    // Page 3 stops for 300 ms after its first half.
    {"gap inside a page",
     {"pageSplit", Command::kBlockRead, "page", "page", 2, true},
     {"split300", "split:300", nullptr, false},
     {0, 1, 0},
     {0, 1, 1},
     Values::kExact},
    // Bytes before the list reply: up to 20 cost only the prompt; more move
    // every later value (noise of a line that does not fall quiet, a
    // flooded line, a stray reply: the driver cannot tell them from the
    // reply's first bytes).
    {"noise before the list reply, 20 bytes",
     {"listNoise20", Command::kBlockRead, "list", "list", 0, false},
     {"noise20", "noise:20", nullptr, false},
     {0, 1, 0},
     {0, 1, 1},
     Values::kExact},
    {"noise before the list reply, 30 bytes",
     {"listNoise30", Command::kBlockRead, "list", "list", 0, false},
     {"noise30", "noise:30", nullptr, false},
     {0, 1, 0},
     {0, 1, 1},
     Values::kMoved},
    {"noise before the list reply, 200 bytes",
     {"listNoise200", Command::kBlockRead, "list", "list", 0, false},
     {"noise200", "noise:200", nullptr, false},
     {0, 1, 0},
     {0, 1, 1},
     Values::kMoved},
    {"flooded line before the list reply",
     {"listFlood", Command::kBlockRead, "list", "list", 0, false},
     {"flood", "babble:120000", "921600", false},
     {0, 1, 0, 1},
     {0, 1, 1, 1},
     Values::kMayShift},
    // A carriage return formed by noise in the list reply (byte 100, in P02)
    // and in page 2 (byte 100, in P27).
    {"noise that forms a carriage return, list reply",
     {"listCr", Command::kBlockRead, "list", "list", 0, false},
     {"cr100", "cr:100", nullptr, false},
     {0, 1, 0},
     {0, 1, 1},
     Values::kMoved},
    {"noise that forms a carriage return, page",
     {"pageCr", Command::kBlockRead, "page", "page", 1, true},
     {"cr100", "cr:100", nullptr, false},
     {0, 1, 0},
     {0, 1, 1},
     Values::kMoved},
};
const std::size_t kMovedValueCaseCount = sizeof kMovedValueCases / sizeof kMovedValueCases[0];

const MatrixRow* FindRow(const char* target, const char* fault) {
    const MatrixRow* wildcard = nullptr;
    for (const MatrixRow& row : kMatrix) {
        if (std::strcmp(row.target, target) != 0) continue;
        if (std::strcmp(row.fault, fault) == 0) return &row;
        if (std::strcmp(row.fault, "*") == 0) wildcard = &row;
    }
    return wildcard;
}

}  // namespace vorev_reliability
