/*
 * Runs the write command. It opens a station session, has the driver parse the address, and
 * refuses anything that is not a control point, all before the line is opened. PlanWrite then
 * checks the value against the point's class and fixes the value to send and the confirmation
 * line; the line is opened and WritePoint called only when there is no refusal. Every path ends
 * with EndStation, and a non-success status from the earlier steps takes precedence over
 * EndStation's own result.
 */
#include "commands.h"
#include "console.h"
#include "init_file.h"
#include "output.h"
#include "platform.h"
#include "program_name.h"
#include "session.h"
#include "station_io.h"
#include "write_value.h"

namespace lumhost {
namespace {

// What the write sends and the line that confirms it; a refusal when the point
// cannot take the value or the translator cannot reach the unit.
struct PlannedWrite {
    // options.value as given, except for a contact, where it becomes 1 or 0.
    float value = 0.0f;
    std::string confirmation;
    std::string refusal;  // not empty: nothing is started
};

// The unit check runs before the class switch, so a wrong unit is reported even when the value
// would also be refused.
PlannedWrite PlanWrite(const HostSession& session, const ParsedTag& tag, const Options& options) {
    const std::string& address = options.address;
    const std::string translator = TranslatorName(session.translator);
    PlannedWrite plan;
    plan.value = options.value;
    plan.confirmation = address + " = " + FloatText(options.value) + " written";
    const int unit = AddressedUnit(session.translator, tag.params.unit);
    // For translator 0 any unit but 1 is refused; for example, an address naming unit 2 gets the
    // refusal and nothing is sent.
    if (session.translator == 0 && unit != 1) {
        plan.refusal = address + " names unit " + std::to_string(unit) + ": the " + translator +
                       "'s write telegram always addresses unit 1, so only unit 1 is written (nothing was sent)";
        return plan;
    }
    // kNone leaves the plan with the raw value and no refusal, so the write goes ahead and the
    // driver's refusal is reported by WritePoint.
    switch (ClassOfControlPoint(session.translator, tag.params.pointNumber)) {
        case ControlPointClass::kContact: {
            bool on = false;
            if (!ParseContactValue(options.valueText, on)) {
                plan.refusal = address + " is a contact (on/off) on a " + translator +
                               ": it takes on, off, 1 or 0, not '" + options.valueText + "' (nothing was sent)";
                return plan;
            }
            // The contact's value comes from the text alone, so "on" sends 1.0f whatever
            // options.value holds.
            plan.value = on ? 1.0f : 0.0f;
            plan.confirmation =
                address + " (contact " + std::to_string(tag.params.pointNumber) + ") = " + (on ? "on" : "off");
            return plan;
        }
        case ControlPointClass::kSetpoint: {
            std::string sent;
            // sent is used only in the confirmation; the float options.value is what WritePoint is
            // given.
            if (!SetpointText(options.value, sent)) {
                plan.refusal = "refused to write " + options.valueText + " to " + address +
                               ": a setpoint telegram carries five characters, values " + kSetpointRange +
                               " (nothing was sent)";
                return plan;
            }
            plan.confirmation = address + " = " + FloatText(options.value) + " sent as \"" + sent + "\"";
            return plan;
        }
        case ControlPointClass::kNone: break;  // the driver refuses it
    }
    return plan;
}

}  // namespace

int RunWrite(const Options& options) {
    const std::string& address = options.address;
    HostSession session;
    // EndStation runs even when BeginStation fails, so whatever setup was done is undone.
    int status = BeginStation(options, session);
    if (status != kExitDone) {
        EndStation(session);
        return status;
    }
    // The address is parsed without opening the line, so a refused or monitor address never
    // touches the device.
    const ParsedTag tag = ParseTag(session, LUM_SINGLE_PARSE, address);
    if (tag.result != LUM_DONE) {
        Message("the driver refused the address " + address + " on a " + TranslatorName(session.translator) + " (see " +
                ProgramName() + " parse " + address + ")");
        EndStation(session);
        return kExitRefused;
    }
    if (tag.params.pointKind != LUM_CONTROL_POINT) {
        Message(address + " is a monitor point: only control points (C...) are written");
        EndStation(session);
        return kExitRefused;
    }
    const PlannedWrite plan = PlanWrite(session, tag, options);
    if (!plan.refusal.empty()) {
        Message(plan.refusal);
        EndStation(session);
        return kExitRefused;
    }
    // A stop request is checked both before and after opening the line; in either case the
    // interruption message says nothing was sent.
    status = StopRequested() ? kExitInterrupted : OpenLine(session);
    if (status == kExitDone && StopRequested()) status = kExitInterrupted;
    if (status == kExitInterrupted) Message("interrupted before " + address + " was written: nothing was sent");
    if (status == kExitDone) {
        const Outcome outcome = WritePoint(session, tag, address, plan.value);
        status = ExitCodeFor(outcome);
        // The driver call ran to its end before the interruption was noticed.
        if (StopRequested()) {
            Message(outcome == Outcome::kRefused ? "interrupted: nothing was sent"
                                                 : "interrupted after the write telegram for " + address + " was sent");
        }
        // The confirmation is printed only on kOk; a failure to write standard output turns
        // success into kExitOutput.
        if (outcome == Outcome::kOk && !WriteOut(plan.confirmation + "\n")) status = kExitOutput;
    }
    const int ended = EndStation(session);
    // EndStation's status counts only when every earlier step succeeded.
    return status != kExitDone ? status : ended;
}

}  // namespace lumhost
