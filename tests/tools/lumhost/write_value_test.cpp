// What lumhost decides about a write before any station starts: the point's
// class on each translator kind, the values a contact takes, and the setpoint
// text, which must be the driver's own, character for character.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "chiller/setpoint_text.h"
#include "write_value.h"

namespace lumhost {
namespace {

TEST(WriteValue, ContactsAndSetpointsOfEachTranslatorKind) {
    struct Case {
        int translator;
        std::int32_t point;
        ControlPointClass wanted;
    };
    const auto contact = ControlPointClass::kContact;
    const auto setpoint = ControlPointClass::kSetpoint;
    const auto none = ControlPointClass::kNone;
    const Case cases[] = {
        {0, 0, contact},   {0, 1, contact},   {0, 8, contact}, {0, 9, setpoint}, {0, 10, setpoint},
        {0, 11, none},     {0, -1, none},     {1, 0, contact}, {1, 9, contact},  {1, 64, contact},
        {1, 65, setpoint}, {1, 66, setpoint}, {1, 67, none},   {2, 1, none},     {-1, 9, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassOfControlPoint(c.translator, c.point), c.wanted) << c.translator << " " << c.point;
    }
}

TEST(WriteValue, AContactTakesOnlyOnOffOneOrZero) {
    struct Case {
        const char* text;
        bool valid;
        bool on;
    };
    const Case cases[] = {
        {"on", true, true}, {"ON", true, true},    {"1", true, true},     {"off", true, false},   {"Off", true, false},
        {"0", true, false}, {"2", false, false},   {"0.5", false, false}, {"1.0", false, false},  {"-1", false, false},
        {"", false, false}, {"onn", false, false}, {"00", false, false},  {"45.5", false, false},
    };
    for (const Case& c : cases) {
        bool on = !c.on;
        EXPECT_EQ(ParseContactValue(c.text, on), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(on, c.on) << c.text;
        }
    }
}

// The cases the driver's own setpoint tests pin, and what it refuses.
TEST(WriteValue, SetpointTextOfTheDriversCases) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {45.5f, "45.50"},   {7.0f, "7.000"},    {45.1f, "45.10"},    {99.9f, "99.90"},
        {999.99f, "999.9"}, {-5.5f, "-5.50"},   {44.0f, "44.00"},    {120.5f, "120.5"},
        {0.05f, "0.050"},   {12.345f, "12.34"}, {99999.5f, "99999"}, {-9999.5f, "-9999"},
        {1e-7f, "0.000"},   {0.0f, "0.000"},    {12345.0f, "12345"}, {45.12f, "45.12"},
    };
    for (const Case& c : cases) {
        std::string text;
        ASSERT_TRUE(SetpointText(c.value, text)) << c.value;
        EXPECT_EQ(text, c.text) << c.value;
    }
    for (float value : {100000.0f, 123456.0f, -10000.0f, -12345.6f, 3.4e38f, std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        std::string text = "untouched";
        EXPECT_FALSE(SetpointText(value, text)) << value;
        EXPECT_EQ(text, "untouched");
    }
}

// Across the whole range and beyond it, lumhost says what the driver sends.
TEST(WriteValue, SetpointTextIsTheDriversForEveryValueTried) {
    int compared = 0;
    auto compare = [&compared](float value) {
        char driver[vorev::kSetpointTextLength] = {};
        const bool driverSends = vorev::FormatSetpoint(value, driver);
        std::string text;
        ASSERT_EQ(SetpointText(value, text), driverSends) << value;
        if (driverSends) {
            ASSERT_EQ(text, std::string(driver, sizeof driver)) << value;
        }
        ++compared;
    };
    for (int step = -120000; step <= 120000; step += 7) compare(static_cast<float>(step) / 1.3f);
    for (float value = 1e-30f; value < 1e30f; value *= 1.7f) {
        compare(value);
        compare(-value);
    }
    for (float edge : {99999.99f, 99999.996f, 100000.0f, -9999.999f, -10000.0f, -0.0f, 1e-45f}) compare(edge);
    EXPECT_GT(compared, 30000);
}

}  // namespace
}  // namespace lumhost
