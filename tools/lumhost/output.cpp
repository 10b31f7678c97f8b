/*
 * Turns one read record into text in four forms: a table for people, a CSV row, a JSON line and an
 * InfluxDB line-protocol line, each ending in a newline. All four start from the same fields and
 * share the time and number helpers. IsoTime gives the UTC time, FloatText the shortest round-trip
 * number, and SecondsText the read duration to milliseconds. A NaN value slot means nothing was
 * read there: ClearValues sets every slot to NaN, and each writer then leaves that slot out, shows
 * "-" or writes null. Values appear only when the outcome is kOk, except in the table, which stops
 * before its rows.
 */
#include "output.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace lumhost {
namespace {

constexpr const char* kMeasurement = "chiller";

// Zero-pads to two digits, so slot 3 becomes "v03". This name is used for both the CSV column
// headers and the Influx field keys.
std::string SlotName(std::size_t slot) {
    char name[8];
    std::snprintf(name, sizeof name, "v%02u", static_cast<unsigned>(slot));
    return name;
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// Two NaNs count as equal here, while plain == would say they differ. Without this, a slot that
// stays unread would be marked as changed on every poll.
bool SameValue(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    // Floor division for negative day counts, so dates before the epoch land in the right 400-year
    // era and dayOfEra stays non-negative.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// Tag values of the line protocol: commas, equals signs and spaces are
// escaped; line ends would end the record and become spaces.
std::string InfluxTag(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n' || c == '\r') c = ' ';
        if (c == ',' || c == '=' || c == ' ' || c == '\\') out += '\\';
        out += c;
    }
    // An empty tag value is written as "-", so the address tag is never empty.
    return out.empty() ? "-" : out;
}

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
    // Text is quoted only when it holds a comma, a quote, CR, LF or a space. Inside quotes, each
    // quote is doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n ") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

void ClearValues(ReadRecord& record) {
    // NaN is the "not read" mark that every writer below checks for.
    record.values.fill(std::numeric_limits<float>::quiet_NaN());
}

std::string FloatText(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    // std::to_chars gives the shortest text that reads back to the same float, with no locale. NaN
    // and infinity are handled above, so the 32-byte buffer only ever holds a finite number.
    const auto converted = std::to_chars(text, text + sizeof text, value);
    return std::string(text, converted.ptr);
}

std::string IsoTime(std::int64_t timeNs) {
    const std::int64_t nsPerSecond = 1000000000;
    std::int64_t seconds = timeNs / nsPerSecond;
    std::int64_t fraction = timeNs % nsPerSecond;
    // C++ division truncates toward zero, so negative times are moved down to a non-negative
    // fraction here and a non-negative second of the day below. For example, timeNs = -1 gives
    // fraction 999999999 and seconds -1, then day -1 and second 86399. The result is
    // 1969-12-31T23:59:59.999Z.
    if (fraction < 0) {
        fraction += nsPerSecond;
        --seconds;
    }
    std::int64_t days = seconds / 86400;
    std::int64_t secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, year, month, day);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u.%03uZ", static_cast<long long>(year), month, day,
                  static_cast<unsigned>(secondOfDay / 3600), static_cast<unsigned>(secondOfDay / 60 % 60),
                  static_cast<unsigned>(secondOfDay % 60), static_cast<unsigned>(fraction / 1000000));
    return text;
}

std::string TableText(const ReadRecord& record, const ReadRecord* previous) {
    std::string out = record.address + "  station " + std::to_string(record.station) + "  unit " +
                      std::to_string(record.unit) + "  " + IsoTime(record.timeNs) + "  " +
                      OutcomeName(record.outcome) + "  (" + SecondsText(record.seconds) + " s)\n";
    if (record.outcome != Outcome::kOk) return out;  // the message went to standard error
    out += previous != nullptr ? "slot      value  * monitor line\n" : "slot      value  monitor line\n";
    for (std::size_t slot = 0; slot < record.values.size(); ++slot) {
        const float value = record.values[slot];
        const std::string& label = record.labels[slot];
        // Hides a slot only when it has neither a value nor a label. A labelled slot with no value
        // is still shown, as "-".
        if (std::isnan(value) && label.empty()) continue;
        char row[64];
        std::snprintf(row, sizeof row, "  %02u  %9s  ", static_cast<unsigned>(slot),
                      std::isnan(value) ? "-" : FloatText(value).c_str());
        out += row;
        // When a previous record is given, "*" marks a slot whose value differs from that record.
        if (previous != nullptr) out += SameValue(value, previous->values[slot]) ? "  " : "* ";
        out += label + "\n";
    }
    return out;
}

std::string CsvHeader() {
    std::string out = "time,station,address,unit,status,result,read_seconds";
    for (std::size_t slot = 0; slot < LUM_VALUES_PER_BLOCK; ++slot) out += "," + SlotName(slot);
    return out + "\n";
}

std::string CsvLine(const ReadRecord& record) {
    std::string out = IsoTime(record.timeNs) + "," + std::to_string(record.station) + "," +
                      CsvField(record.address) + "," + std::to_string(record.unit) + "," +
                      OutcomeName(record.outcome) + "," + std::to_string(record.result) + "," +
                      SecondsText(record.seconds);
    for (float value : record.values) {
        out += ",";
        // Every slot gets a comma, so the columns stay in place. Failed reads and non-finite
        // values leave the field empty.
        if (record.outcome == Outcome::kOk && std::isfinite(value)) out += FloatText(value);
    }
    return out + "\n";
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string JsonLine(const ReadRecord& record) {
    std::string out = "{\"time\":" + JsonString(IsoTime(record.timeNs)) +
                      ",\"time_ns\":" + std::to_string(record.timeNs) +
                      ",\"station\":" + std::to_string(record.station) + ",\"address\":" + JsonString(record.address) +
                      ",\"unit\":" + std::to_string(record.unit) + ",\"status\":" +
                      JsonString(OutcomeName(record.outcome)) + ",\"result\":" + std::to_string(record.result) +
                      ",\"read_seconds\":" + SecondsText(record.seconds);
    // A failed read carries its message, and both arrays become null.
    if (record.outcome != Outcome::kOk) {
        return out + ",\"message\":" + JsonString(record.message) + ",\"values\":null,\"labels\":null}\n";
    }
    out += ",\"values\":[";
    for (std::size_t slot = 0; slot < record.values.size(); ++slot) {
        if (slot > 0) out += ",";
        const float value = record.values[slot];
        // JSON has no NaN or infinity, so those slots become null.
        out += std::isfinite(value) ? FloatText(value) : "null";
    }
    out += "],\"labels\":[";
    for (std::size_t slot = 0; slot < record.labels.size(); ++slot) {
        if (slot > 0) out += ",";
        out += JsonString(record.labels[slot]);
    }
    return out + "]}\n";
}

std::string InfluxLine(const ReadRecord& record) {
    std::string out = std::string(kMeasurement) + ",station=" + std::to_string(record.station) +
                      ",unit=" + std::to_string(record.unit) + ",address=" + InfluxTag(record.address) +
                      " status=" + InfluxString(OutcomeName(record.outcome)) +
                      ",result=" + std::to_string(record.result) + "i,read_seconds=" + SecondsText(record.seconds);
    if (record.outcome == Outcome::kOk) {
        for (std::size_t slot = 0; slot < record.values.size(); ++slot) {
            const float value = record.values[slot];
            // Only finite values are written, since line protocol has no NaN or infinity.
            if (std::isfinite(value)) out += "," + SlotName(slot) + "=" + FloatText(value);
        }
    }
    // The timestamp is in nanoseconds, the line-protocol default.
    return out + " " + std::to_string(record.timeNs) + "\n";
}

}  // namespace lumhost
