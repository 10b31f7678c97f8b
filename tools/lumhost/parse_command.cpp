/*
 * Parses one address with the driver in both single and block mode and reports the two results.
 * The output is either one JSON object or a small table followed by a line naming the unit and
 * point. The station is begun for the parse and ended on every path. Only the single parse decides
 * whether the command counts as refused.
 */
#include <cstdio>

#include "commands.h"
#include "init_file.h"
#include "output.h"
#include "session.h"
#include "console.h"
#include "station_io.h"

namespace lumhost {
namespace {

std::string Field(std::int32_t value) {
    // kUntouched marks a parameter the parse did not set, shown as "-".
    return value == kUntouched ? "-" : std::to_string(value);
}

std::string KindText(std::int32_t kind) {
    // The two known point kinds get fixed labels. Any other value is shown as a number, or as "-"
    // when unset.
    if (kind == LUM_CONTROL_POINT) return "C 67";
    if (kind == LUM_MONITOR_POINT) return "M 77";
    return Field(kind);
}

std::string TableRow(const char* name, const ParsedTag& tag) {
    char row[160];
    // The row is cut off at 159 characters by snprintf if the fields are longer.
    std::snprintf(row, sizeof row, "%-12s %-8s %5s  %-5s %6s", name, tag.result == LUM_DONE ? "valid" : "refused",
                  Field(tag.params.unit).c_str(), KindText(tag.params.pointKind).c_str(),
                  Field(tag.params.pointNumber).c_str());
    return row;
}

std::string JsonField(std::int32_t value) {
    // An unset parameter becomes JSON null rather than a number.
    return value == kUntouched ? "null" : std::to_string(value);
}

std::string JsonParse(const ParsedTag& tag) {
    return "{\"result\":" + std::to_string(tag.result) + ",\"valid\":" + (tag.result == LUM_DONE ? "true" : "false") +
           ",\"unit\":" + JsonField(tag.params.unit) + ",\"point_kind\":" + JsonField(tag.params.pointKind) +
           ",\"point_number\":" + JsonField(tag.params.pointNumber) + "}";
}

}  // namespace

int RunParse(const Options& options) {
    HostSession session;
    int status = BeginStation(options, session);
    if (status != kExitDone) {
        // EndStation is called even when BeginStation fails, so a partly begun session is still
        // ended.
        EndStation(session);
        return status;
    }
    const ParsedTag single = ParseTag(session, LUM_SINGLE_PARSE, options.address);
    const ParsedTag block = ParseTag(session, LUM_BLOCK_PARSE, options.address);
    const bool blockTag = block.result == LUM_DONE;
    std::string out;
    if (options.format == Format::kJson) {
        out = "{\"address\":" + JsonString(options.address) + ",\"station\":" + std::to_string(options.station) +
              ",\"translator\":" + std::to_string(session.translator) + ",\"single\":" + JsonParse(single) +
              ",\"block\":" + JsonParse(block) + ",\"block_tag\":" + (blockTag ? "true" : "false") + "}\n";
    } else {
        out = "address " + JsonString(options.address) + " on a " + TranslatorName(session.translator) + "\n";
        out += "command      result    unit  kind   point\n";
        out += TableRow("SingleParse", single) + "\n";
        out += TableRow("BlockParse", block) + (blockTag ? "   a block tag: read and poll take it" : "") + "\n";
        // The unit line appears only for an accepted single parse. The unit comes from the
        // translator together with the parsed unit.
        if (single.result == LUM_DONE) {
            out += "unit " + std::to_string(AddressedUnit(session.translator, single.params.unit)) + ", " +
                   (single.params.pointKind == LUM_CONTROL_POINT ? "control" : "monitor") + " point " +
                   std::to_string(single.params.pointNumber) + "\n";
        }
    }
    if (!WriteOut(out)) status = kExitOutput;
    // A failed write keeps kExitOutput. A refused single parse sets kExitRefused only when the
    // output was written. A refused block parse alone never changes the status.
    if (single.result != LUM_DONE && status == kExitDone) {
        Message("the driver refused the address " + JsonString(options.address) + " on a " +
                TranslatorName(session.translator) + " (see " + kProgramName + " parse --help for the syntax)");
        status = kExitRefused;
    }
    EndStation(session);
    return status;
}

}  // namespace lumhost
