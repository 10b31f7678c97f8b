/*
 * Turns a block read (ReadRecord) or a parse (ParseRecord) into text for each output format, and
 * writes that text to standard output. CsvLine and InfluxLine take their values from NamedValues,
 * which names each finite slot by its point number or its slot. TableText and JsonLine walk the
 * raw slots instead. Single-byte driver text is converted to UTF-8 before it is shown: as Latin-1
 * for JSON, and as code page 437 for the banner. WriteRecord keeps the two flags of a RecordWriter
 * across calls, so the CSV header and the blank lines between tables depend on what it already
 * wrote.
 */
#include "output.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

#include "init_file.h"

namespace lumhost {
namespace {

// The measurement name at the start of every line InfluxLine builds.
constexpr const char* kMeasurement = "chiller";

// Keys in the order they are set; values as float, so that a value shows
// the shortest text that reads back as the driver's float ("44.2").
using Json =
    nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;
using sys_time_ns = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// One JSON object on one line, bytes outside printable ASCII escaped.
std::string Dump(const Json& object) { return object.dump(-1, ' ', true) + "\n"; }

// A slot's value as FloatText shows it: whole numbers without ".0", no
// value as null.
Json JsonValue(float value) {
    // NaN marks a slot that got no value (see ClearValues). Infinities also become null, since
    // JSON has no number for them.
    if (!std::isfinite(value)) return nullptr;
    constexpr float kExactIntegers = 16777216.0f;  // 2^24: every whole float below it is exact
    // Whole values become integers, so 44.0f is written as 44 while 44.2f stays a float. At or
    // beyond 2^24 the float is kept as it is.
    if (value == std::trunc(value) && std::fabs(value) < kExactIntegers) return static_cast<std::int64_t>(value);
    return value;
}

// Read durations to the millisecond, as a collector shows them.
float RoundedSeconds(double seconds) { return static_cast<float>(std::round(seconds * 1000.0) / 1000.0); }

// Point numbers have two digits: csv has a column for each.
constexpr std::size_t kPointColumns = 100;

// For example, kPoints with 7 gives "p07" and kSlots with 41 gives "v41", matching the names
// CsvHeader writes.
std::string FieldName(FieldNames names, std::size_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%02u", names == FieldNames::kPoints ? 'p' : 'v', static_cast<unsigned>(number));
    return name;
}

struct NamedValue {
    std::string name;
    int column = -1;  // csv column; -1: none (a value on a line without a point number)
    float value = 0.0f;
};

// The record's values in slot order, named. By points, a point number met
// twice keeps its first value, and a value on a line without a point
// number (which the driver never stores) keeps its slot's name.
std::vector<NamedValue> NamedValues(const ReadRecord& record, FieldNames names) {
    std::vector<NamedValue> named;
    // Indexed by point number. PointNumber reads at most two digits, so a point is at most 99 and
    // stays inside kPointColumns.
    std::array<bool, kPointColumns> taken{};
    for (std::size_t slot = 0; slot < record.values.size(); ++slot) {
        const float value = record.values[slot];
        // NaN and infinite values get no name, so CSV leaves their cell empty and Influx writes no
        // field for them.
        if (!std::isfinite(value)) continue;
        if (names == FieldNames::kSlots) {
            // By slots, the column is the slot index itself, which is below LUM_VALUES_PER_BLOCK,
            // the width of the slot header.
            named.push_back({FieldName(names, slot), static_cast<int>(slot), value});
            continue;
        }
        const int point = PointNumber(record.labels[slot]);
        if (point < 0) {
            // Column -1 keeps the value out of the CSV cells, while InfluxLine still writes it
            // under its vNN name.
            named.push_back({FieldName(FieldNames::kSlots, slot), -1, value});
        } else if (!taken[static_cast<std::size_t>(point)]) {
            // In slot order the first line wins: with P38 in slots 3 and 10, slot 3's value is
            // named p38 and slot 10's is dropped.
            taken[static_cast<std::size_t>(point)] = true;
            named.push_back({FieldName(names, static_cast<std::size_t>(point)), point, value});
        }
    }
    return named;
}

std::string SecondsText(double seconds) {
    char text[32];
    // Three decimals, so 0.12345 s gives "0.123". Table, CSV and Influx use this; JSON uses
    // RoundedSeconds instead.
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// NaN never equals itself, so without this check two empty slots would be marked as changed in the
// table.
bool SameValue(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b;
}

// Tag values of the line protocol: commas, equals signs and spaces are
// escaped; line ends would end the record and become spaces.
std::string InfluxTag(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n' || c == '\r') c = ' ';
        // A backslash is doubled as well, so it is not read as escaping the character after it.
        if (c == ',' || c == '=' || c == ' ' || c == '\\') out += '\\';
        out += c;
    }
    // An empty address is written as "-", so the tag always has a value.
    return out.empty() ? "-" : out;
}

// Field string values are quoted; quotes and backslashes inside them are escaped, and line ends
// become spaces.
std::string InfluxString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n' || c == '\r') c = ' ';
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string CsvField(const std::string& text) {
    // Text is quoted only when it holds a comma, quote, CR, LF or space. Inside the quotes each
    // quote is doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n ") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The driver's banner is code page 437 text; terminals want UTF-8. Code
// points of bytes 0x80 to 0xFF in code page 437.
constexpr std::uint16_t kCp437UpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// At most three bytes are needed: every code passed in is a byte below 0x80 or a table entry, and
// all of them are below 0x10000.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string Cp437ToUtf8(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The byte is cast to unsigned first, so bytes above 0x7F index the table at byte - 0x80
        // instead of going negative.
        AppendUtf8(out, byte < 0x80 ? byte : kCp437UpperHalf[byte - 0x80]);
    }
    return out;
}

// The translator's texts are single bytes; JSON wants UTF-8. Bytes above
// 0x7F are taken as Latin-1, so each shows as its own \u00XX escape.
std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    // The unsigned cast keeps a byte such as 0xE9 at code point 0xE9 rather than turning it into a
    // negative char.
    for (char c : text) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

// A field still holding kUntouched was left alone by the driver and shows as "-".
std::string ParseField(std::int32_t value) { return value == kUntouched ? "-" : std::to_string(value); }

std::string PointKindText(std::int32_t kind) {
    // The two known kinds show a letter beside the field's number; any other value goes through
    // ParseField.
    if (kind == LUM_CONTROL_POINT) return "C 67";
    if (kind == LUM_MONITOR_POINT) return "M 77";
    return ParseField(kind);
}

// The unit as a number: the YORK TALK comms TRANSLATOR's parse gives the
// unit digit's character code ('1' is 49), the XL's the number itself.
std::int32_t UnitNumber(int translator, std::int32_t unitField) {
    // kUntouched lies outside '0' to '9', so it passes through unchanged and still shows as "-".
    if (translator == 0 && unitField >= '0' && unitField <= '9') return unitField - '0';
    return unitField;
}

std::string ParseRow(const char* name, const ParsedTag& tag, int translator) {
    char row[160];
    // The widths match the column header in ParseTableText. A longer value widens its column, and
    // snprintf cuts the row at 160 bytes.
    std::snprintf(row, sizeof row, "%-12s %-8s %5s  %-5s %6s", name, tag.result == LUM_DONE ? "valid" : "refused",
                  ParseField(UnitNumber(translator, tag.params.unit)).c_str(),
                  PointKindText(tag.params.pointKind).c_str(), ParseField(tag.params.pointNumber).c_str());
    return row;
}

Json JsonParseField(std::int32_t value) { return value == kUntouched ? Json(nullptr) : Json(value); }

Json JsonParse(const ParsedTag& tag, int translator) {
    // "unit" is the converted number and "unit_field" the driver's raw field, so both are visible,
    // for example 1 and 49 on translator 0.
    return {{"result", tag.result},
            {"valid", tag.result == LUM_DONE},
            {"unit", JsonParseField(UnitNumber(translator, tag.params.unit))},
            {"unit_field", JsonParseField(tag.params.unit)},
            {"point_kind", JsonParseField(tag.params.pointKind)},
            {"point_number", JsonParseField(tag.params.pointNumber)}};
}

}  // namespace

// Slots the driver does not write then stay NaN, which every format treats as "no value".
void ClearValues(ReadRecord& record) { record.values.fill(std::numeric_limits<float>::quiet_NaN()); }

std::string FloatText(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    // to_chars with no precision gives the shortest text that reads back as the same float, and 32
    // bytes hold any float in that form.
    const auto converted = std::to_chars(text, text + sizeof text, value);
    return std::string(text, converted.ptr);
}

std::string IsoTime(std::int64_t timeNs) {
    using namespace std::chrono;
    const sys_time_ns moment{nanoseconds(timeNs)};
    // floor, not truncation, keeps the milliseconds within 0 to 999 before 1970: -1 ns gives the
    // second before the epoch and .999.
    const auto second = floor<seconds>(moment);
    const auto millisecond = duration_cast<milliseconds>(moment - second).count();
    // to_time_t needs system_clock's own duration, so the whole second is cast to it first.
    const std::time_t calendarTime = system_clock::to_time_t(time_point_cast<system_clock::duration>(second));
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &calendarTime);
#else
    gmtime_r(&calendarTime, &utc);
#endif
    char text[48];
    // strftime returns the length it wrote, which is where ".mmmZ" is appended.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(millisecond));
    return text;
}

std::string TableText(const ReadRecord& record, const ReadRecord* previous) {
    std::string out = record.address + "  station " + std::to_string(record.station) + "  unit " +
                      std::to_string(record.unit) + "  " + IsoTime(record.timeNs) + "  " + OutcomeName(record.outcome) +
                      "  (" + SecondsText(record.seconds) + " s)\n";
    // A failed read shows only its heading line.
    if (record.outcome != Outcome::kOk) return out;  // the message went to standard error
    out += previous != nullptr ? "slot      value  * monitor line\n" : "slot      value  monitor line\n";
    for (std::size_t slot = 0; slot < record.values.size(); ++slot) {
        const float value = record.values[slot];
        const std::string& label = record.labels[slot];
        // A slot with neither value nor label is left out; a labelled slot without a value shows
        // "-".
        if (std::isnan(value) && label.empty()) continue;
        char row[64];
        std::snprintf(row, sizeof row, "  %02u  %9s  ", static_cast<unsigned>(slot),
                      std::isnan(value) ? "-" : FloatText(value).c_str());
        out += row;
        // With previous, a column of "* " or "  " sits between value and label. Two NaNs count as
        // the same through SameValue.
        if (previous != nullptr) out += SameValue(value, previous->values[slot]) ? "  " : "* ";
        out += label + "\n";
    }
    return out;
}

int PointNumber(const std::string& label) {
    // As the driver recognises a point line: "P", then after any spaces an
    // optional sign and digits within two characters.
    if (label.empty() || label[0] != 'P') return -1;
    std::size_t i = 1;
    while (i < label.size() && label[i] == ' ') ++i;
    // A sign after the spaces means the line names no point of its own, so the answer is -1.
    if (i < label.size() && (label[i] == '+' || label[i] == '-')) return -1;  // no point of a name of its own
    int number = 0;
    std::size_t digits = 0;
    // For example, "P38 LCHW" gives 38 and "P  5X" gives 5. "P123" gives 12, since only two digits
    // are read, and "PX" gives -1.
    for (; digits < 2 && i < label.size() && label[i] >= '0' && label[i] <= '9'; ++i, ++digits) {
        number = number * 10 + (label[i] - '0');
    }
    return digits > 0 ? number : -1;
}

std::string CsvHeader(FieldNames names) {
    std::string out = "time,station,address,unit,status,result,read_seconds";
    // By points there are 100 columns, p00 to p99; by slots there is one column per slot.
    const std::size_t columns = names == FieldNames::kPoints ? kPointColumns : LUM_VALUES_PER_BLOCK;
    for (std::size_t column = 0; column < columns; ++column) out += "," + FieldName(names, column);
    return out + "\n";
}

std::string CsvLine(const ReadRecord& record, FieldNames names) {
    std::string out = IsoTime(record.timeNs) + "," + std::to_string(record.station) + "," + CsvField(record.address) +
                      "," + std::to_string(record.unit) + "," + OutcomeName(record.outcome) + "," +
                      std::to_string(record.result) + "," + SecondsText(record.seconds);
    // Cells without a value stay empty strings. After a failed read every value cell is empty, but
    // the column count still matches the header.
    std::vector<std::string> cells(names == FieldNames::kPoints ? kPointColumns : LUM_VALUES_PER_BLOCK);
    if (record.outcome == Outcome::kOk) {
        for (const NamedValue& named : NamedValues(record, names)) {
            if (named.column >= 0) cells[static_cast<std::size_t>(named.column)] = FloatText(named.value);
        }
    }
    for (const std::string& cell : cells) out += "," + cell;
    return out + "\n";
}

std::string JsonString(const std::string& text) { return Json(Latin1ToUtf8(text)).dump(-1, ' ', true); }

std::string JsonLine(const ReadRecord& record) {
    Json line = {{"time", IsoTime(record.timeNs)},
                 {"time_ns", record.timeNs},
                 {"station", record.station},
                 {"address", Latin1ToUtf8(record.address)},
                 {"unit", record.unit},
                 {"status", OutcomeName(record.outcome)},
                 {"result", record.result},
                 {"read_seconds", RoundedSeconds(record.seconds)}};
    // A failed read carries its message, and its values and labels are null rather than absent.
    if (record.outcome != Outcome::kOk) {
        line["message"] = Latin1ToUtf8(record.message);
        line["values"] = nullptr;
        line["labels"] = nullptr;
        return Dump(line);
    }
    // Every slot is pushed, NaN as null, so an array index is the slot number.
    Json& values = line["values"] = Json::array();
    for (float value : record.values) values.push_back(JsonValue(value));
    Json& labels = line["labels"] = Json::array();
    for (const std::string& label : record.labels) labels.push_back(Latin1ToUtf8(label));
    return Dump(line);
}

std::string InfluxLine(const ReadRecord& record, FieldNames names) {
    // The "i" suffix writes result as an integer field; read_seconds is written as a float.
    std::string out = std::string(kMeasurement) + ",address=" + InfluxTag(record.address) +
                      ",station=" + std::to_string(record.station) + ",unit=" + std::to_string(record.unit) +
                      " status=" + InfluxString(OutcomeName(record.outcome)) +
                      ",result=" + std::to_string(record.result) + "i,read_seconds=" + SecondsText(record.seconds);
    if (record.outcome == Outcome::kOk) {
        // Fields follow slot order. After a failed read, only status, result and read_seconds are
        // written.
        for (const NamedValue& named : NamedValues(record, names))
            out += "," + named.name + "=" + FloatText(named.value);
    }
    return out + " " + std::to_string(record.timeNs) + "\n";
}

std::string ParseTableText(const ParseRecord& record) {
    // A BlockParse the driver took means read and poll accept the address, as the note on that row
    // says.
    const bool blockTag = record.block.result == LUM_DONE;
    std::string out = "address " + JsonString(record.address) + " on a " + TranslatorName(record.translator) + "\n";
    out += "command      result    unit  kind   point\n";
    out += ParseRow("SingleParse", record.single, record.translator) + "\n";
    out += ParseRow("BlockParse", record.block, record.translator) +
           (blockTag ? "   a block tag: read and poll take it" : "") + "\n";
    // The summary appears only when SingleParse took the address; record.unit is the caller's
    // value.
    if (record.single.result == LUM_DONE) {
        out += "unit " + std::to_string(record.unit) + ", " +
               (record.single.params.pointKind == LUM_CONTROL_POINT ? "control" : "monitor") + " point " +
               std::to_string(record.single.params.pointNumber) + "\n";
    }
    return out;
}

std::string ParseJsonLine(const ParseRecord& record) {
    return Dump({{"address", Latin1ToUtf8(record.address)},
                 {"station", record.station},
                 {"translator", record.translator},
                 {"single", JsonParse(record.single, record.translator)},
                 {"block", JsonParse(record.block, record.translator)},
                 {"block_tag", record.block.result == LUM_DONE}});
}

std::string InfoText(const DriverInfo& info) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "equipment:      %s\n"
                  "station block:  %d bytes\n"
                  "default line:   %u baud, %u data bits, stop bits code %u, parity code %u\n",
                  info.equipmentName != nullptr ? info.equipmentName : "", info.contextSize, info.defaultBaud,
                  info.defaultDataBits, info.defaultStopBits, info.defaultParity);
    // Only the banner goes through the code page 437 conversion; a null banner or equipment name
    // becomes empty text.
    return Cp437ToUtf8(info.banner != nullptr ? info.banner : "") + "\n" + text;
}

bool WriteOut(const std::string& text) {
    // The flush runs even after a short write, so each record reaches a pipe at once. Either
    // failure makes the result false.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written;
}

bool WriteRecord(RecordWriter& writer, const ReadRecord& record, const ReadRecord* previous) {
    std::string text;
    switch (writer.format) {
        case Format::kTable:
            // A blank line goes before each table except the first.
            if (writer.anyWritten) text += "\n";
            text += TableText(record, previous);
            break;
        case Format::kCsv:
            // The header goes out once per writer, just before its first CSV line.
            if (!writer.headerWritten) text += CsvHeader(writer.names);
            writer.headerWritten = true;
            text += CsvLine(record, writer.names);
            break;
        // JSON and Influx records are single lines and need no separator.
        case Format::kJson: text = JsonLine(record); break;
        case Format::kInflux: text = InfluxLine(record, writer.names); break;
    }
    // Set even when the write fails, so the next table still starts with a blank line.
    writer.anyWritten = true;
    return WriteOut(text);
}

}  // namespace lumhost
