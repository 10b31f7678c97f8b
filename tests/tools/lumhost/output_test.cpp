// What lumhost writes to standard output: records in each format (shapes a
// collector relies on), parses and the driver's identity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "output.h"
#include "poll_stats.h"

namespace lumhost {
namespace {

constexpr std::int64_t kTime = 1700000000123456789;  // 2023-11-14T22:13:20.123Z

// Builds a successful read. ClearValues runs before the three values are set, so every other slot
// prints as empty: null in JSON, a blank cell in CSV. Slot 43 holds zero to show that whole values
// print without a decimal point. Slot 41 has a value but no label. Slot 2's label carries a quote,
// a backslash and a control byte for the escaping checks.
ReadRecord OkRecord() {
    ReadRecord record;
    record.timeNs = kTime;
    record.station = 3;
    record.unit = 1;
    record.address = "M101";
    record.seconds = 0.5;
    ClearValues(record);
    record.values[1] = 44.2f;
    record.values[41] = 45.5f;
    record.values[43] = 0.0f;
    record.labels[0] = "MONITOR UNIT 01";
    record.labels[1] = "P01 LVG CHW TEMP 44.2 F";
    record.labels[2] = "say \"hi\" \\ \x01";
    return record;
}

// Keeps OkRecord's values and labels, so the checks below show that a failed outcome drops them
// from every format: no value fields in Influx, null in JSON, no 44.2 in CSV.
ReadRecord FailedRecord() {
    ReadRecord record = OkRecord();
    record.outcome = Outcome::kLineFailure;
    record.result = 2;
    record.message = "no answer";
    return record;
}

// Counting newlines proves a record stays on one line, and counting commas proves a CSV line has
// as many columns as its header.
std::size_t Count(const std::string& text, char c) {
    std::size_t n = 0;
    for (char x : text) n += x == c ? 1 : 0;
    return n;
}

TEST(Output, FloatTextIsShortestRoundTrip) {
    EXPECT_EQ(FloatText(44.2f), "44.2");
    EXPECT_EQ(FloatText(0.0f), "0");
    EXPECT_EQ(FloatText(-2.75f), "-2.75");
    // Parsing the text back must give the same float, so the shortest form still round-trips.
    EXPECT_EQ(std::stof(FloatText(78.4f)), 78.4f);
    EXPECT_EQ(FloatText(INFINITY), "inf");
}

TEST(Output, IsoTime) {
    EXPECT_EQ(IsoTime(0), "1970-01-01T00:00:00.000Z");
    // The nanoseconds are cut to milliseconds: 123456789 ns after the second prints as .123.
    EXPECT_EQ(IsoTime(kTime), "2023-11-14T22:13:20.123Z");
    EXPECT_EQ(IsoTime(951782400999000000), "2000-02-29T00:00:00.999Z");
    EXPECT_EQ(IsoTime(4102444799000000000), "2099-12-31T23:59:59.000Z");
}

TEST(Output, InfluxLineProtocol) {
    // Tags sorted by key, as InfluxDB stores them.
    EXPECT_EQ(InfluxLine(OkRecord(), FieldNames::kSlots),
              "chiller,address=M101,station=3,unit=1 status=\"ok\",result=0i,read_seconds=0.500,"
              "v01=44.2,v41=45.5,v43=0 1700000000123456789\n");
    // A failure is a point too, without values.
    EXPECT_EQ(InfluxLine(FailedRecord(), FieldNames::kSlots),
              "chiller,address=M101,station=3,unit=1 status=\"line_failure\",result=2i,read_seconds=0.500 "
              "1700000000123456789\n");
    // Space, comma and equals in a tag value are each escaped with a backslash. The newline comes
    // out as an escaped space, so the point stays on one line.
    ReadRecord odd = FailedRecord();
    odd.address = "M1 0,1=\n";
    const std::string escaped = InfluxLine(odd, FieldNames::kSlots);
    EXPECT_NE(escaped.find(",address=M1\\ 0\\,1\\=\\ ,station=3,unit=1 status="), std::string::npos) << escaped;
    EXPECT_EQ(Count(escaped, '\n'), 1u);
}

TEST(Output, JsonObjectOnOneLine) {
    const std::string line = JsonLine(OkRecord());
    // rfind with position 0 is a prefix check. Empty slots 0 and 2 appear as null around slot 1's
    // 44.2.
    EXPECT_EQ(line.rfind("{\"time\":\"2023-11-14T22:13:20.123Z\",\"time_ns\":1700000000123456789,\"station\":3,"
                         "\"address\":\"M101\",\"unit\":1,\"status\":\"ok\",\"result\":0,\"read_seconds\":0.5,"
                         "\"values\":[null,44.2,null,",
                         0),
              0u)
        << line;
    EXPECT_NE(line.find("\"labels\":[\"MONITOR UNIT 01\",\"P01 LVG CHW TEMP 44.2 F\",\"say \\\"hi\\\" \\\\ \\u0001\""),
              std::string::npos)
        << line;
    EXPECT_EQ(Count(line, '\n'), 1u);
    EXPECT_EQ(line.back(), '\n');
    const std::string failed = JsonLine(FailedRecord());
    EXPECT_NE(failed.find("\"status\":\"line_failure\",\"result\":2"), std::string::npos);
    EXPECT_NE(failed.find("\"message\":\"no answer\",\"values\":null,\"labels\":null}"), std::string::npos);
    EXPECT_EQ(JsonString("\xe9"), "\"\\u00e9\"");
    EXPECT_NE(line.find(",45.5,null,0,null,"), std::string::npos) << "whole values without a decimal point: " << line;
}

// The monitor lines of a record named by point number: slot 41 holds P38.
ReadRecord PointRecord() {
    ReadRecord record = OkRecord();
    record.labels[41] = "P38 LCHW SETPOINT 45.5 F";
    record.labels[43] = "P 40 RMT ALARM RESET OPEN";
    return record;
}

TEST(Output, PointNumbersOfMonitorLines) {
    const struct {
        const char* label;
        int point;
    } cases[] = {{"P01 LVG CHW TEMP 44.2 F", 1}, {"P38 LCHW SETPOINT", 38}, {"P 7 X", 7}, {"P123 X", 12},
                 {"PRESS <enter>", -1},          {"MONITOR UNIT 01", -1},   {"", -1},     {"P-5 X", -1}};
    // PointNumber takes at most two digits after the P, with an optional space between: "P123 X"
    // gives 12. No digit, a sign or an empty label gives -1.
    for (const auto& c : cases) EXPECT_EQ(PointNumber(c.label), c.point) << c.label;
}

TEST(Output, ValuesNamedByPointNumber) {
    // With kPoints a value is named by its label's point number, so slot 41 labelled P38 becomes
    // p38 and slot 43 labelled "P 40" becomes p40.
    EXPECT_EQ(InfluxLine(PointRecord(), FieldNames::kPoints),
              "chiller,address=M101,station=3,unit=1 status=\"ok\",result=0i,read_seconds=0.500,"
              "p01=44.2,p38=45.5,p40=0 1700000000123456789\n");
    // A value on a line without a point number keeps its slot's name.
    EXPECT_NE(InfluxLine(OkRecord(), FieldNames::kPoints).find(",p01=44.2,v41=45.5,v43=0 "), std::string::npos);

    const std::string header = CsvHeader(FieldNames::kPoints);
    EXPECT_EQ(header.rfind("time,station,address,unit,status,result,read_seconds,p00,p01,", 0), 0u);
    // Seven read columns plus p00 to p99 make 107 columns, so 106 commas.
    EXPECT_EQ(Count(header, ','), 6u + 100u);
    const std::string line = CsvLine(PointRecord(), FieldNames::kPoints);
    EXPECT_EQ(Count(line, ','), 6u + 100u);
    EXPECT_EQ(line.rfind("2023-11-14T22:13:20.123Z,3,M101,1,ok,0,0.500,,44.2,", 0), 0u) << line;
    // p38 is column 38 of the values, p40 column 40, after the seven of the read.
    std::vector<std::string> cells(1);
    // A plain comma split is enough here because no cell in this record needs quoting.
    for (char c : line) {
        if (c == ',')
            cells.emplace_back();
        else if (c != '\n')
            cells.back() += c;
    }
    ASSERT_EQ(cells.size(), 107u);
    // Index 7 is p00, so p38 lands at 7 + 38.
    EXPECT_EQ(cells[7 + 38], "45.5");
    EXPECT_EQ(cells[7 + 40], "0");
}

TEST(Output, CsvColumns) {
    const std::string header = CsvHeader(FieldNames::kSlots);
    EXPECT_EQ(header.rfind("time,station,address,unit,status,result,read_seconds,v00,v01,", 0), 0u);
    // Seven read columns plus the 83 slots v00 to v82 make 90 columns, so 89 commas.
    EXPECT_EQ(Count(header, ','), 6u + 83u);
    const std::string line = CsvLine(OkRecord(), FieldNames::kSlots);
    EXPECT_EQ(line.rfind("2023-11-14T22:13:20.123Z,3,M101,1,ok,0,0.500,,44.2,,", 0), 0u) << line;
    EXPECT_EQ(Count(line, ','), 6u + 83u);
    const std::string failed = CsvLine(FailedRecord(), FieldNames::kSlots);
    // A failed line keeps every column, with its value cells left blank.
    EXPECT_EQ(Count(failed, ','), 6u + 83u);
    EXPECT_EQ(failed.find("44.2"), std::string::npos);
    ReadRecord quoted = OkRecord();
    quoted.address = "M1,\"x\"";
    // A cell with a comma or quote is enclosed in quotes, and its inner quotes are doubled.
    EXPECT_NE(CsvLine(quoted, FieldNames::kSlots).find(",\"M1,\"\"x\"\"\","), std::string::npos);
}

TEST(Output, TableShowsSlotsWithALineOrAValueAndMarksChanges) {
    const ReadRecord first = OkRecord();
    const std::string table = TableText(first, nullptr);
    EXPECT_EQ(table.rfind("M101  station 3  unit 1  2023-11-14T22:13:20.123Z  ok  (0.500 s)\n", 0), 0u) << table;
    // A slot with a label but no value shows "-" in the value column.
    EXPECT_NE(table.find("  00          -  MONITOR UNIT 01\n"), std::string::npos) << table;
    EXPECT_NE(table.find("  01       44.2  P01 LVG CHW TEMP 44.2 F\n"), std::string::npos) << table;
    EXPECT_NE(table.find("  41       45.5  \n"), std::string::npos) << table;
    // Slot 42 has neither a label nor a value.
    EXPECT_EQ(table.find("  42 "), std::string::npos) << "no line, no value: no row";

    ReadRecord second = first;
    second.values[41] = 46.0f;
    const std::string marked = TableText(second, &first);
    // Given the earlier record, a changed slot is marked "*". An unchanged one gets two spaces in
    // that place, as the next check shows. 46.0 prints as "46".
    EXPECT_NE(marked.find("  41         46  * \n"), std::string::npos) << marked;
    EXPECT_NE(marked.find("  01       44.2    P01"), std::string::npos) << marked;
    // A failed read prints no slot rows.
    EXPECT_EQ(TableText(FailedRecord(), nullptr).find("slot"), std::string::npos);
}

TEST(Output, InfoShowsTheCodePage437BannerAsUtf8) {
    DriverInfo info{};
    info.banner = "VorEV \x82\xb0\xe1\xfe";  // e-acute, light shade, sharp s, black square
    info.equipmentName = "CHILLER";
    info.contextSize = 3060;
    info.defaultBaud = 9600;
    info.defaultDataBits = 8;
    EXPECT_EQ(InfoText(info),
              "VorEV \u00e9\u2591\u00df\u25a0\n"
              "equipment:      CHILLER\n"
              "station block:  3060 bytes\n"
              "default line:   9600 baud, 8 data bits, stop bits code 0, parity code 0\n");
    // With no banner the first line is empty, and an empty name leaves the equipment field blank.
    EXPECT_EQ(InfoText(DriverInfo{}).rfind("\nequipment:      \n", 0), 0u) << "no banner, no name: empty text";
}

TEST(Output, ParseShowsWhatTheDriverLeftAloneAsDashAndNull) {
    ParseRecord record;
    record.address = "X1\"";
    record.station = 2;
    record.single.params.unit = kUntouched;
    record.single.params.pointKind = kUntouched;
    record.single.params.pointNumber = kUntouched;
    record.block.result = LUM_DONE;
    record.block.params.unit = 49;
    record.block.params.pointKind = LUM_MONITOR_POINT;
    record.block.params.pointNumber = 1;
    const std::string table = ParseTableText(record);
    // Fields set to kUntouched show as "-" in the table and as null in the JSON line. A
    // SingleParse result of 1 is shown as refused.
    EXPECT_NE(table.find("SingleParse  refused      -  -          -\n"), std::string::npos) << table;
    // The unit as a number: the YORK TALK comms TRANSLATOR's parse gives the digit's code.
    EXPECT_NE(table.find("BlockParse   valid        1  M 77       1   a block tag"), std::string::npos) << table;
    // A refused SingleParse names no unit.
    EXPECT_EQ(table.find("\nunit "), std::string::npos) << "a refused SingleParse names no unit";
    // block_tag is true here, where the BlockParse read is valid.
    EXPECT_EQ(
        ParseJsonLine(record),
        "{\"address\":\"X1\\\"\",\"station\":2,\"translator\":0,"
        "\"single\":{\"result\":1,\"valid\":false,\"unit\":null,\"unit_field\":null,\"point_kind\":null,"
        "\"point_number\":null},"
        "\"block\":{\"result\":0,\"valid\":true,\"unit\":1,\"unit_field\":49,\"point_kind\":77,\"point_number\":1},"
        "\"block_tag\":true}\n");
    record.translator = 1;  // the XL's parse gives the number itself
    record.block.params.unit = 12;
    // With translator 1 the unit field is shown as given, 12, with no digit-code conversion.
    EXPECT_NE(ParseTableText(record).find("BlockParse   valid       12  M 77"), std::string::npos);
}

TEST(PollStats, Text) {
    PollStats stats;
    EXPECT_EQ(StatsText(stats), "0 reads");
    CountRead(stats, true, 1.0);
    CountRead(stats, false, 4.0);
    CountRead(stats, true, 1.0);
    // Reads of 1, 4 and 1 s with one failure give 1/3 = 33.3 %, a mean of 6/3 = 2.000 s and a
    // longest of 4.000 s.
    EXPECT_EQ(StatsText(stats), "3 reads, 1 failed (33.3 %), mean read time 2.000 s, longest 4.000 s");
    CountRead(stats, false, 2.0);
    CountMoved(stats);
    // The fourth read of 2 s keeps the mean at 8/4 = 2.000 s and makes 2 of 4 failed, 50.0 %.
    // CountMoved adds no read but appears as "1 moved" inside the parentheses.
    EXPECT_EQ(StatsText(stats), "4 reads, 2 failed (50.0 %; 1 moved), mean read time 2.000 s, longest 4.000 s");
}

}  // namespace
}  // namespace lumhost
