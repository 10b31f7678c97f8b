// Everything lumhost writes to standard output: a block read as a record and
// its text in each output format, a parse, the driver's identity, and the
// writing itself. Messages go to standard error (console.h).
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include "exit_codes.h"
#include "monitor_text.h"
#include "options.h"
#include "vorev/lum.h"

namespace lumhost {

struct ReadRecord {
    std::int64_t timeNs = 0;  // wall clock when the read ended, ns since 1970-01-01 UTC
    int station = 0;
    int unit = 0;  // the unit the address names
    std::string address;
    Outcome outcome = Outcome::kOk;
    int result = 0;                                    // the driver's result code
    double seconds = 0.0;                              // how long the read took
    std::array<float, LUM_VALUES_PER_BLOCK> values{};  // NaN: the slot got no value
    SlotLabels labels;                                 // empty after a failed read
    std::string message;                               // a failed read: what happened and what to check
};

// Every slot NaN: the driver writes only the slots its lines give a value.
void ClearValues(ReadRecord& record);

// The shortest text that reads back as the same float ("44.2", "0", "1e+06").
std::string FloatText(float value);
// "2024-05-01T12:00:00.123Z".
std::string IsoTime(std::int64_t timeNs);

// A table for people. With `previous`, slots whose value differs from it
// are marked with '*'. Ends with a line feed.
std::string TableText(const ReadRecord& record, const ReadRecord* previous);
// The monitor line's point number, when the label is a point line ("P38
// LCHW SETPOINT 44.0 F" gives 38): the lines the driver takes values from.
// -1 for other lines.
int PointNumber(const std::string& label);

// time,station,address,unit,status,result,read_seconds, then the values:
// p00,...,p99 by point number or v00,...,v82 by slot.
std::string CsvHeader(FieldNames names);
std::string CsvLine(const ReadRecord& record, FieldNames names);
// One JSON object on one line.
std::string JsonLine(const ReadRecord& record);
// InfluxDB line protocol: chiller,address=..,station=..,unit=.. (tags sorted
// by key) fields ns. A value is named by its point number (p38) or its slot
// (v41); a value on a line without a point number keeps its slot's name.
std::string InfluxLine(const ReadRecord& record, FieldNames names);

// JSON string literal of `text`, quotes included; bytes outside printable
// ASCII are escaped.
std::string JsonString(const std::string& text);

// A SingleParse or BlockParse as the driver answered it. Fields the driver
// leaves alone keep kUntouched.
constexpr std::int32_t kUntouched = INT32_MIN;
struct ParsedTag {
    std::int32_t result = LUM_REFUSED;
    ParseParams params{};
};

// What lumhost parse shows: both parses of one address.
struct ParseRecord {
    std::string address;
    int station = 0;
    int translator = 0;
    int unit = 0;  // the unit the address names, when SingleParse took it
    ParsedTag single;
    ParsedTag block;
};
// A table for people: both parses, and what the address names.
std::string ParseTableText(const ParseRecord& record);
// One JSON object on one line.
std::string ParseJsonLine(const ParseRecord& record);

// lumhost info: the banner (code page 437, shown as UTF-8), the equipment
// name, the station block's size and the default line settings.
std::string InfoText(const DriverInfo& info);

// Text to standard output, flushed; false when output failed.
bool WriteOut(const std::string& text);

// Writes records to standard output in `format`, each flushed; the CSV
// header goes before the first record, a blank line between tables.
struct RecordWriter {
    Format format = Format::kTable;
    FieldNames names = FieldNames::kPoints;
    bool headerWritten = false;
    bool anyWritten = false;
};
// False when output failed.
bool WriteRecord(RecordWriter& writer, const ReadRecord& record, const ReadRecord* previous);

}  // namespace lumhost
