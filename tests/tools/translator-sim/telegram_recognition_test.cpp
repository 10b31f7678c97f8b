/*
 * Checks RecognizeTelegram, which classifies the raw bytes of one telegram by its exact form and
 * extracts its unit, point, link and write fields. Also checks the table that maps kinds to names
 * and back. Recognition is strict: letter case, a single trailing carriage return and the field
 * widths must all match, or the kind is unknown.
 */
#include <gtest/gtest.h>

#include <string>

#include "telegram.h"

namespace translator_sim {
namespace {

// One input with its expected kind; -1 stands where the kind carries no unit or point.
struct RecognitionCase {
    std::string bytes;
    TelegramKind kind;
    int unit;
    int point;
};

TEST(TelegramRecognition, TakesEveryTelegramByItsForm) {
    // A lone carriage return is a page request, and a list may end in " c". s00 is still
    // recognized as unit 0. Five-character values such as 45.50 and 120.5 make setpoint writes,
    // while 45.5 or 12 fit no form.
    const RecognitionCase cases[] = {
        {"access\r", TelegramKind::access, -1, -1},
        {"logon\r", TelegramKind::logon, -1, -1},
        {"close link\r", TelegramKind::closeLink, -1, -1},
        {"logoff\r", TelegramKind::logoff, -1, -1},
        {"\r", TelegramKind::page, -1, -1},
        {"list f02,s01\r", TelegramKind::list, 1, -1},
        {"list f02,s12 c\r", TelegramKind::list, 12, -1},
        {"list f02,s00\r", TelegramKind::list, 0, -1},
        {"f01s01p03e1e\r", TelegramKind::switchWrite, 1, 3},
        {"f01s01p01e0e\r", TelegramKind::switchWrite, 1, 1},
        {"f01s01p09e45.50e\r", TelegramKind::setpointWrite, 1, 9},
        {"f01s02p02e120.5e\r", TelegramKind::setpointWrite, 2, 2},
        // Near misses stay unknown: case, missing carriage return, wrong field widths.
        {"ACCESS\r", TelegramKind::unknown, -1, -1},
        {"access", TelegramKind::unknown, -1, -1},
        {"access\n", TelegramKind::unknown, -1, -1},
        {"access\r\r", TelegramKind::unknown, -1, -1},
        {"list f02,s1\r", TelegramKind::unknown, -1, -1},
        {"list f02,s01 x\r", TelegramKind::unknown, -1, -1},
        {"list f02,s01c\r", TelegramKind::unknown, -1, -1},
        {"open link 0,01\r", TelegramKind::unknown, -1, -1},
        {"open link 00,01 \r", TelegramKind::unknown, -1, -1},
        {"f01s01p3e1e\r", TelegramKind::unknown, -1, -1},
        {"f01s01p03e12e\r", TelegramKind::unknown, -1, -1},
        {"f01s01p09e45.5e\r", TelegramKind::unknown, -1, -1},
        {"f01s01p09e45.50\r", TelegramKind::unknown, -1, -1},
        {std::string("acc\0ss\r", 7), TelegramKind::unknown, -1, -1},
    };
    for (const RecognitionCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Telegram telegram = RecognizeTelegram(c.bytes);
        EXPECT_EQ(telegram.kind, c.kind);
        // Unit and point are checked only for recognized kinds.
        if (c.kind == TelegramKind::unknown) continue;
        EXPECT_EQ(telegram.unit, c.unit);
        EXPECT_EQ(telegram.point, c.point);
    }
}

TEST(TelegramRecognition, KeepsTheFieldsOfLinkAndWriteTelegrams) {
    const Telegram open = RecognizeTelegram("open link 03,17\r");
    EXPECT_EQ(open.kind, TelegramKind::openLink);
    EXPECT_EQ(open.linkBus, 3);
    EXPECT_EQ(open.linkChiller, 17);

    // The switch state is kept as the digit character, not a number.
    EXPECT_EQ(RecognizeTelegram("f01s01p03e1e\r").state, '1');
    // valueText keeps the value as sent, sign included, without parsing it.
    EXPECT_EQ(RecognizeTelegram("f01s01p09e-5.50e\r").valueText, "-5.50");
}

TEST(TelegramRecognition, KindNamesRoundTrip) {
    // Each name must map to a kind whose name is the same string.
    for (const char* name : {"access", "logon", "password", "open", "linkpass", "close", "logoff", "list", "page",
                             "switch", "setpoint", "unknown"}) {
        TelegramKind kind{};
        ASSERT_TRUE(TelegramKindFromName(name, kind)) << name;
        EXPECT_STREQ(TelegramKindName(kind), name);
    }
    TelegramKind kind{};
    // Names outside the table and names with different letter case are refused.
    EXPECT_FALSE(TelegramKindFromName("any", kind));
    EXPECT_FALSE(TelegramKindFromName("List", kind));
}

}  // namespace
}  // namespace translator_sim
