/*
 * Derives a unit's monitor points from its contacts and setpoints and prints them as the screens
 * of a monitor page. MakePlant computes the running state, load, and water and refrigerant
 * temperatures once. Each row of pointTable turns that Plant into one point's number, count, word
 * or text, and MonitorPoints builds the points in table order, so point n sits at index n - 1.
 * MonitorScreens splits the points across screens at screenFirstPoint and adds the header, page
 * prompts and trailer. A nonzero variant prints values in other widths without changing the
 * number, and an odd variant also shows an alarm.
 */
#include "monitor.h"

#include <algorithm>
#include <cstdio>

namespace translator_sim {
namespace {

// Saturation pressure of the refrigerant (PSIG) at a temperature (F), fitted
// through 40 F / 35 PSIG, 70 F / 71 PSIG and 100 F / 124 PSIG.
double SaturationPsig(double fahrenheit) { return 0.009389 * fahrenheit * fahrenheit + 0.1705 * fahrenheit + 13.16; }

// What follows from a unit's contacts and setpoints.
struct Plant {
    // Borrowed: the Plant must not outlive the UnitState it was made from, because the setpoint,
    // contact and unit-address points read through it.
    const UnitState* unit = nullptr;
    int k = 0;       // unit number - 1
    int spread = 0;  // k % 8: keeps values of high unit numbers in range
    bool running = false;
    bool chwPump = false;
    bool cdwPump = false;
    double load = 0.0;  // %FLA
    double lvgChw = 0.0, retChw = 0.0, entCdw = 0.0, lvgCdw = 0.0;
    double evapSat = 0.0, condSat = 0.0;
};

// Example for unit 3 running, with setpoints 44 and 80: k is 2 and spread is 2, so load is capped
// at 76. lvgChw is 44.2 and retChw is 44.2 + 2 + 7.6 = 53.8. entCdw is 84.4 and lvgCdw is 84.4 + 1
// + 6.84 = 92.24.
Plant MakePlant(const UnitState& unit) {
    Plant p;
    p.unit = &unit;
    p.k = unit.number - 1;
    p.spread = p.k % 8;
    p.running = unit.contacts[runContact];
    // A pump shows on whenever the unit runs, even if its own contact is open.
    p.chwPump = p.running || unit.contacts[chwPumpContact];
    p.cdwPump = p.running || unit.contacts[cdwPumpContact];
    p.load = p.running ? std::clamp(unit.setpoints[1], 0.0, 70.0 + 3.0 * p.spread) : 0.0;
    p.entCdw = 85.0 - 0.3 * p.spread;
    if (p.running) {
        p.lvgChw = unit.setpoints[0] + 0.2;
        p.retChw = p.lvgChw + 2.0 + 0.1 * p.load;
        p.lvgCdw = p.entCdw + 1.0 + 0.09 * p.load;
        p.evapSat = p.lvgChw - (3.3 + 0.1 * p.spread);
        p.condSat = p.lvgCdw + 1.8 + 0.1 * p.spread;
    } else {
        p.lvgChw = 54.0 + 0.4 * p.spread;
        p.retChw = p.lvgChw;
        p.lvgCdw = p.entCdw;
        p.evapSat = std::min(p.lvgChw, p.entCdw) - 0.5;
        p.condSat = p.evapSat + 0.5;
    }
    return p;
}

// Selects a value by running state; a stopped value defaults to 0.
double Running(const Plant& p, double whenRunning, double whenStopped = 0.0) {
    return p.running ? whenRunning : whenStopped;
}

using Measure = double (*)(const Plant&);
using Test = bool (*)(const Plant&);
using Describe = const char* (*)(const Plant&);

// Only the member that matches show is used: MonitorPoints calls measure for measured and count
// points, test for two-state points, and describe for text points.
struct PointDefinition {
    int number;
    const char* label;
    PointShow show;
    const char* units;
    Measure measure;      // measured and count
    Test test;            // twoState
    const char* setWord;  // twoState: word when the test holds
    const char* clearWord;
    Describe describe;  // text
};

// Each helper fills the members its kind does not use with null or "".
constexpr PointDefinition Measured(int n, const char* label, const char* units, Measure m) {
    return {n, label, PointShow::measured, units, m, nullptr, "", "", nullptr};
}
constexpr PointDefinition Count(int n, const char* label, const char* units, Measure m) {
    return {n, label, PointShow::count, units, m, nullptr, "", "", nullptr};
}
constexpr PointDefinition TwoState(int n, const char* label, Test t, const char* setWord, const char* clearWord) {
    return {n, label, PointShow::twoState, "", nullptr, t, setWord, clearWord, nullptr};
}
constexpr PointDefinition Text(int n, const char* label, Describe d) {
    return {n, label, PointShow::text, "", nullptr, nullptr, "", "", d};
}

// Labels stay clear of the words the pages use for two-state points
// (" ON  ", " OFF ", " OPEN", "CLOSE", " MADE") and of decimal points, so
// that only the value column decides what a line holds.
constexpr PointDefinition pointTable[] = {
    Measured(1, "LVG CHW TEMP", "F", [](const Plant& p) { return p.lvgChw; }),
    Measured(2, "RET CHW TEMP", "F", [](const Plant& p) { return p.retChw; }),
    Measured(3, "LVG CDW TEMP", "F", [](const Plant& p) { return p.lvgCdw; }),
    Measured(4, "ENT CDW TEMP", "F", [](const Plant& p) { return p.entCdw; }),
    Measured(5, "EVAP PRESSURE", "PSIG", [](const Plant& p) { return SaturationPsig(p.evapSat); }),
    Measured(6, "COND PRESSURE", "PSIG", [](const Plant& p) { return SaturationPsig(p.condSat); }),
    Measured(7, "EVAP SAT TEMP", "F", [](const Plant& p) { return p.evapSat; }),
    Measured(8, "COND SAT TEMP", "F", [](const Plant& p) { return p.condSat; }),
    Measured(9, "DISCH TEMP", "F",
             [](const Plant& p) { return Running(p, p.condSat + 40.0 + 0.5 * p.spread, p.condSat); }),
    Measured(10, "OIL PRESSURE", "PSID", [](const Plant& p) { return Running(p, 38.0 + 0.4 * p.spread); }),
    Measured(11, "OIL TEMP", "F",
             [](const Plant& p) { return Running(p, 118.0 + 0.6 * p.spread, 95.0 + 0.2 * p.spread); }),

    Measured(12, "MOTOR CURRENT", "%FLA", [](const Plant& p) { return p.load; }),
    Measured(13, "MOTOR AMPS L1", "AMPS", [](const Plant& p) { return Running(p, 4.0 * p.load); }),
    Measured(14, "MOTOR AMPS L2", "AMPS", [](const Plant& p) { return Running(p, 4.0 * p.load - 1.0); }),
    Measured(15, "MOTOR AMPS L3", "AMPS", [](const Plant& p) { return Running(p, 4.0 * p.load + 1.0); }),
    Measured(16, "LINE VOLTAGE", "V", [](const Plant& p) { return 460.0 + 0.5 * p.spread - Running(p, 2.0); }),
    Measured(17, "INPUT POWER", "KW", [](const Plant& p) { return 3.2 * p.load; }),
    Measured(18, "PRV POSITION", "%", [](const Plant& p) { return std::min(100.0, 0.85 * p.load); }),
    Measured(19, "OIL SUMP TEMP", "F", [](const Plant& p) { return Running(p, 135.0 + 0.5 * p.spread, 110.0); }),
    Measured(20, "EVAP APPROACH", "F", [](const Plant& p) { return Running(p, p.lvgChw - p.evapSat); }),
    Measured(21, "COND APPROACH", "F", [](const Plant& p) { return Running(p, p.condSat - p.lvgCdw); }),
    Count(22, "OPERATING HOURS", "HRS", [](const Plant& p) { return 12000.0 + 1111.0 * p.k; }),
    Count(23, "NUMBER OF STARTS", "", [](const Plant& p) { return 800.0 + 37.0 * p.k; }),
    Text(24, "CHILLER STATUS", [](const Plant& p) { return p.running ? "RUNNING" : "STOPPED"; }),

    TwoState(
        25, "CHW PUMP", [](const Plant& p) { return p.chwPump; }, "ON", "OFF"),
    TwoState(
        26, "CDW PUMP", [](const Plant& p) { return p.cdwPump; }, "ON", "OFF"),
    TwoState(
        27, "COMPRESSOR", [](const Plant& p) { return p.running; }, "ON", "OFF"),
    TwoState(
        28, "OIL PUMP", [](const Plant& p) { return p.running; }, "ON", "OFF"),
    TwoState(
        29, "CHW FLOW SWITCH", [](const Plant& p) { return p.chwPump; }, "MADE", "OPEN"),
    TwoState(
        30, "CDW FLOW SWITCH", [](const Plant& p) { return p.cdwPump; }, "MADE", "OPEN"),
    TwoState(
        31, "LIQ LINE SOL", [](const Plant& p) { return p.running; }, "OPEN", "CLOSED"),
    TwoState(
        32, "HOT GAS VALVE", [](const Plant& p) { return p.running && p.load < 75.0; }, "OPEN", "CLOSED"),
    TwoState(
        33, "TOWER FAN 1", [](const Plant& p) { return p.running; }, "ON", "OFF"),
    TwoState(
        34, "TOWER FAN 2", [](const Plant& p) { return p.running && p.load >= 80.0; }, "ON", "OFF"),
    TwoState(
        35, "ALARM RELAY", [](const Plant&) { return false; }, "MADE", "OPEN"),
    Text(36, "CONTROL SOURCE", [](const Plant&) { return "REMOTE"; }),
    Text(37, "ACTIVE ALARM", [](const Plant&) { return "NONE"; }),

    Measured(38, "LCHW SETPOINT", "F", [](const Plant& p) { return p.unit->setpoints[0]; }),
    Measured(39, "CURRENT LIMIT SP", "%FLA", [](const Plant& p) { return p.unit->setpoints[1]; }),
    TwoState(
        40, "RMT ALARM RESET", [](const Plant& p) { return p.unit->contacts[0]; }, "MADE", "OPEN"),
    TwoState(
        41, "RMT START/STOP", [](const Plant& p) { return p.unit->contacts[1]; }, "MADE", "OPEN"),
    TwoState(
        42, "RMT CHW PUMP", [](const Plant& p) { return p.unit->contacts[2]; }, "MADE", "OPEN"),
    TwoState(
        43, "RMT CDW PUMP", [](const Plant& p) { return p.unit->contacts[3]; }, "MADE", "OPEN"),
    TwoState(
        44, "RMT LOAD LIMIT", [](const Plant& p) { return p.unit->contacts[4]; }, "MADE", "OPEN"),
    TwoState(
        45, "RMT SP SELECT", [](const Plant& p) { return p.unit->contacts[5]; }, "MADE", "OPEN"),
    TwoState(
        46, "RMT STANDBY", [](const Plant& p) { return p.unit->contacts[6]; }, "MADE", "OPEN"),
    TwoState(
        47, "RMT ICE MODE", [](const Plant& p) { return p.unit->contacts[7]; }, "MADE", "OPEN"),
    TwoState(
        48, "RMT AUX RELAY", [](const Plant& p) { return p.unit->contacts[8]; }, "MADE", "OPEN"),
    Measured(49, "LOW EVAP CUTOUT", "F", [](const Plant&) { return 33.0; }),
    Measured(50, "HIGH COND CUTOUT", "PSIG", [](const Plant&) { return 180.0; }),

    Measured(51, "SUPERHEAT", "F", [](const Plant& p) { return Running(p, 8.5 + 0.2 * p.spread); }),
    Measured(52, "SUBCOOLING", "F", [](const Plant& p) { return Running(p, 10.0 + 0.3 * p.spread); }),
    Measured(53, "EVAP LEVEL", "%", [](const Plant& p) { return Running(p, 55.0 + p.spread, 40.0); }),
    Measured(54, "COND LEVEL", "%", [](const Plant& p) { return Running(p, 48.0 - 0.5 * p.spread, 30.0); }),
    Measured(55, "MOTOR WINDING T1", "F",
             [](const Plant& p) { return Running(p, 160.0 + 0.1 * p.load, 80.0 + 0.2 * p.spread); }),
    Measured(56, "MOTOR WINDING T2", "F",
             [](const Plant& p) { return Running(p, 161.0 + 0.1 * p.load, 80.0 + 0.2 * p.spread); }),
    Measured(57, "MOTOR WINDING T3", "F",
             [](const Plant& p) { return Running(p, 159.0 + 0.1 * p.load, 80.0 + 0.2 * p.spread); }),
    Measured(58, "BEARING TEMP", "F", [](const Plant& p) { return Running(p, 150.0 + 0.5 * p.spread, 85.0); }),
    Measured(59, "VSD FREQUENCY", "HZ", [](const Plant& p) { return Running(p, 30.0 + 0.3 * p.load); }),
    Measured(60, "VSD OUTPUT VOLTS", "V",
             [](const Plant& p) { return Running(p, 460.0 * (30.0 + 0.3 * p.load) / 60.0); }),
    Measured(61, "CHW DELTA T", "F", [](const Plant& p) { return p.retChw - p.lvgChw; }),
    Measured(62, "CDW DELTA T", "F", [](const Plant& p) { return p.lvgCdw - p.entCdw; }),
    Measured(63, "COOLING LOAD", "TONS", [](const Plant& p) { return 5.0 * p.load; }),

    Measured(64, "PANEL TEMP", "F", [](const Plant& p) { return 95.0 + 0.5 * p.spread; }),
    Measured(65, "OUTSIDE AIR TEMP", "F", [](const Plant& p) { return 78.4 + 0.1 * p.spread; }),
    Measured(66, "CHW FLOW", "GPM", [](const Plant& p) { return p.chwPump ? 1000.0 + 24.0 * p.k : 0.0; }),
    Measured(67, "CDW FLOW", "GPM", [](const Plant& p) { return p.cdwPump ? 1250.0 + 30.0 * p.k : 0.0; }),
    Measured(68, "OIL FILTER DP", "PSID", [](const Plant& p) { return Running(p, 4.2 + 0.1 * p.spread); }),
    Measured(69, "ECON PRESSURE", "PSIG",
             [](const Plant& p) { return Running(p, 72.0 + 0.3 * p.spread, SaturationPsig(p.evapSat)); }),
    TwoState(
        70, "PURGE PUMP", [](const Plant& p) { return p.k % 3 == 1; }, "ON", "OFF"),
    TwoState(
        71, "OIL HEATER", [](const Plant& p) { return !p.running; }, "ON", "OFF"),
    Count(72, "PURGE COUNT", "", [](const Plant& p) { return 3.0 + p.k; }),
    Text(73, "LAST STOP CAUSE", [](const Plant& p) { return p.running ? "NONE" : "REMOTE STOP"; }),
    Count(74, "ENERGY TOTAL", "MWH", [](const Plant& p) { return 4567.0 + 123.0 * p.k; }),
    Measured(75, "LEAK DETECTOR", "PPM", [](const Plant& p) { return 2.0 + 0.5 * p.spread; }),
    Count(76, "UNIT ADDRESS", "", [](const Plant& p) { return static_cast<double>(p.unit->number); }),
};
// The table must hold exactly monitorPointCount rows, in point-number order, because screens fetch
// point n at index n - 1.
static_assert(sizeof pointTable / sizeof pointTable[0] == monitorPointCount);

// First point number of each screen: screen 0 holds P01-P11, then 13 to a page.
constexpr int screenFirstPoint[monitorPageCount + 2] = {1, 12, 25, 38, 51, 64, monitorPointCount + 1};

// One decimal in six columns; a value that would print as -0.0 is shown as 0.0.
double DisplayValue(double value) {
    // Clamped to the setpoint limits before the sign check, so a small negative such as -0.04
    // shows as 0.0, not -0.0.
    value = std::clamp(value, lowestSetpoint, highestSetpoint);
    return (value > -0.05 && value < 0.05) ? 0.0 : value;
}

// On odd variants, point 37's word becomes alarmWord. At 11 characters, it fills the text column
// exactly.
constexpr int activeAlarmPoint = 37;
constexpr const char* alarmWord = "HI COND PRS";
constexpr const char* alarmLine = "ALARM  HIGH CONDENSER PRESSURE";

// Pads with spaces or cuts to monitorLineWidth, so every padded line has the same length.
std::string FitLine(const char* text) {
    std::string line(text);
    line.resize(monitorLineWidth, ' ');
    return line;
}

std::string HeaderLine(int unit, const TimeOfDay& time) {
    char text[64];
    // Each number is taken modulo 100 to keep two digits: unit 105 prints as 05.
    std::snprintf(text, sizeof text, "MONITOR UNIT %02d         %02d:%02d:%02d", unit % 100, time.hour % 100,
                  time.minute % 100, time.second % 100);
    return FitLine(text);
}

std::string TrailerLine(int unit) {
    char text[64];
    std::snprintf(text, sizeof text, "END OF MONITOR DATA UNIT %02d", unit % 100);
    return FitLine(text);
}

// How a varying page prints a value: the same number in more or fewer characters.
enum class ValueStyle { padded, bare, twoDecimals };

// The value column of a measured point.
std::string MeasuredValue(double value, ValueStyle style) {
    // For 44.2: padded gives "  44.2", bare gives "44.2", and twoDecimals gives "44.20".
    char text[32];
    switch (style) {
        case ValueStyle::padded: std::snprintf(text, sizeof text, "%6.1f", value); break;
        case ValueStyle::bare:
        case ValueStyle::twoDecimals: std::snprintf(text, sizeof text, "%.1f", value); break;
    }
    // The shown number itself never changes: a second decimal is a zero.
    return style == ValueStyle::twoDecimals ? std::string(text) + "0" : std::string(text);
}

// Variant 0 always pads. Otherwise (variant + point) % 3 picks padded, bare or twoDecimals in enum
// order. Variant 1 makes point 12 bare (13 % 3 = 1) and point 14 padded (15 % 3 = 0).
ValueStyle StyleFor(int pointNumber, unsigned variant) {
    if (variant == 0) return ValueStyle::padded;
    return static_cast<ValueStyle>((variant + static_cast<unsigned>(pointNumber)) % 3);
}

std::string StyledLine(const MonitorPoint& point, ValueStyle style) {
    char text[96];
    // The point number is taken modulo 100 so the P field stays two digits wide.
    const int number = point.number % 100;
    const char* label = point.label.c_str();
    switch (point.show) {
        case PointShow::measured:
            std::snprintf(text, sizeof text, "P%02d %-16.16s %s %-4.4s", number, label,
                          MeasuredValue(point.value, style).c_str(), point.units.c_str());
            break;
        case PointShow::count:
            // Counts have no decimals, so twoDecimals prints them padded like the padded style:
            // 12000 becomes " 12000", and bare becomes "12000".
            std::snprintf(text, sizeof text,
                          style == ValueStyle::bare ? "P%02d %-16.16s %ld %-4.4s" : "P%02d %-16.16s %6ld %-4.4s",
                          number, label, point.count, point.units.c_str());
            break;
        case PointShow::twoState:
            // Right-aligned in six columns with five spaces after: " ON  " and " OFF "
            // always stand with the spaces the readers of these pages look for.
            std::snprintf(text, sizeof text, "P%02d %-16.16s %6.6s     ", number, label, point.word.c_str());
            break;
        case PointShow::text:
            // Text is left-aligned and cut to 11 characters; "REMOTE STOP" just fits.
            std::snprintf(text, sizeof text, "P%02d %-16.16s %-11.11s", number, label, point.word.c_str());
            break;
    }
    // Two-state words keep the spaces around them that readers look for.
    if (style == ValueStyle::padded || point.show == PointShow::twoState) return FitLine(text);
    // Unpadded: the line is as long as its value makes it.
    std::string line(text);
    // Drops the trailing spaces that the units or value column left. Every line starts with "P",
    // so something always remains.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

}  // namespace

// Builds one point per table row. Two-state points keep both words so that a generator can switch
// to the other one later.
std::vector<MonitorPoint> MonitorPoints(const UnitState& unit) {
    const Plant plant = MakePlant(unit);
    std::vector<MonitorPoint> points;
    for (const PointDefinition& definition : pointTable) {
        MonitorPoint point;
        point.number = definition.number;
        point.show = definition.show;
        point.label = definition.label;
        point.units = definition.units;
        switch (definition.show) {
            case PointShow::measured: point.value = DisplayValue(definition.measure(plant)); break;
            case PointShow::count:
                // The cast truncates toward zero, and the clamp to 0..999999 keeps a count within
                // six columns.
                point.count = std::clamp(static_cast<long>(definition.measure(plant)), 0L, 999999L);
                break;
            case PointShow::twoState:
                point.setWord = definition.setWord;
                point.clearWord = definition.clearWord;
                point.word = definition.test(plant) ? point.setWord : point.clearWord;
                break;
            case PointShow::text: point.word = definition.describe(plant); break;
        }
        points.push_back(point);
    }
    return points;
}

// Always the padded style, so a single line has a fixed width whatever the variant.
std::string MonitorLine(const MonitorPoint& point) { return StyledLine(point, ValueStyle::padded); }

std::vector<std::string> MonitorScreens(const UnitState& unit, const TimeOfDay& time, unsigned variant) {
    // Uses the plant's own points. The other overload takes points a caller has already changed,
    // for example through ApplyPointSources.
    return MonitorScreens(unit.number, MonitorPoints(unit), time, variant);
}

std::vector<std::string> MonitorScreens(int unitNumber, std::vector<MonitorPoint> points, const TimeOfDay& time,
                                        unsigned variant) {
    // points is a copy, so writing the alarm word here leaves the caller's points unchanged.
    const bool alarm = variant % 2 == 1;
    if (alarm) points[activeAlarmPoint - 1].word = alarmWord;
    std::vector<std::string> screens;
    // Screens run from 0 to monitorPageCount inclusive. screenFirstPoint has two more entries than
    // monitorPageCount, so screen + 1 stays inside it. With the table as given, screen 1 holds P12
    // to P24.
    for (int screen = 0; screen <= monitorPageCount; ++screen) {
        // Screen 0 keeps its 430 bytes whatever the variant.
        const unsigned screenVariant = screen == 0 ? 0 : variant;
        // Every screen begins with "\n\r", and every line ends with the same pair, line feed
        // before carriage return.
        std::string text = "\n\r";
        if (screen == 0) text += HeaderLine(unitNumber, time) + "\n\r";
        for (int n = screenFirstPoint[screen]; n < screenFirstPoint[screen + 1]; ++n) {
            text += StyledLine(points[static_cast<std::size_t>(n - 1)], StyleFor(n, screenVariant)) + "\n\r";
        }
        // Every screen but the last ends with the page prompt. The last one gets the alarm line on
        // odd variants, then the trailer and a closing "*".
        if (screen < monitorPageCount) {
            text += pagePrompt;
        } else {
            if (alarm) text += FitLine(alarmLine) + "\n\r";
            text += TrailerLine(unitNumber) + "\n\r*";
        }
        screens.push_back(text);
    }
    return screens;
}

}  // namespace translator_sim
