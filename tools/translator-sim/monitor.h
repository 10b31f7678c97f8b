// The monitor text of one unit, as the translator sends it after
// "list f02,sNN": a first screen of exactly 430 bytes and five pages.
//
// Every screen starts with "\n\r"; every line is 32 characters followed by
// "\n\r". Screens 0 to 4 end with the prompt "       PRESS <enter>" (no line
// end: the "\n\r" that starts the next page completes that line); page 5 ends
// with the last line's "\n\r" and the command prompt "*".
//
//   screen 0 (430 bytes): "MONITOR UNIT NN  hh:mm:ss", P01-P11, prompt
//   page 1: P12-P24, prompt      page 2: P25-P37, prompt
//   page 3: P38-P50, prompt      page 4: P51-P63, prompt
//   page 5: P64-P76, "END OF MONITOR DATA UNIT NN", "*"
//
// Decoded one line per slot after the first (empty) line, point Pn lands in
// slot n + (n>=12) + (n>=25) + (n>=38) + (n>=51) + (n>=64); slot 0 is the
// MONITOR UNIT line, slots 12, 26, 40, 54 and 68 the prompts, slot 82 the
// closing line: exactly 83 slots.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "units.h"

namespace translator_sim {

inline constexpr int monitorPointCount = 76;
inline constexpr int monitorPageCount = 5;  // pages after the first screen
inline constexpr std::size_t monitorLineWidth = 32;
inline constexpr std::string_view pagePrompt = "       PRESS <enter>";
inline constexpr std::string_view lastPageEnd = "\r*";

enum class PointShow {
    measured,  // a number with one decimal and its units
    twoState,  // a word such as ON, OFF, OPEN, CLOSED, MADE
    count,     // a whole number without a decimal point
    text,      // a status word
};

// One point of a unit's monitor text, with the value it shows now.
struct MonitorPoint {
    int number = 0;
    PointShow show = PointShow::measured;
    std::string label;
    double value = 0.0;     // measured
    long count = 0;         // count
    std::string word;       // twoState and text: the word shown
    std::string setWord;    // twoState: the word for the contact made, the pump on...
    std::string clearWord;  // ... and the other one
    std::string units;      // measured and count
};

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// P01 to P76 of the unit, in order.
std::vector<MonitorPoint> MonitorPoints(const UnitState& unit);

// The 32-character line of one point.
std::string MonitorLine(const MonitorPoint& point);

// Screen 0 (the 430-byte list reply) and pages 1 to 5. Variant 0 is the
// fixed layout above. A translator whose pages change length from read to
// read gives each list a new variant v > 0: on pages 1 to 5 the line of a
// measured, counted or text point Pn is padded to 32 characters, or is as
// long as its value with the number bare or given a second decimal of 0, as
// (v + n) % 3 says (the same value in more or fewer characters); two-state
// lines keep their width. For odd v an alarm shows: P37 names it and a line
// stands before the closing line of page 5 (taking that line's place as the
// 83rd line, which holds no value). Screen 0 keeps its 430 bytes.
std::vector<std::string> MonitorScreens(const UnitState& unit, const TimeOfDay& time, unsigned variant = 0);
// The same for points given (P01 to P76, in order), as a scenario sets them.
std::vector<std::string> MonitorScreens(int unitNumber, std::vector<MonitorPoint> points, const TimeOfDay& time,
                                        unsigned variant = 0);

}  // namespace translator_sim
