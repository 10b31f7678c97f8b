/*
 * Checks LumMain's dispatch from the host's side. GetDriverInfo needs no context and fills an info
 * block with fixed values and a banner pointer; the banner is compared byte for byte with one
 * rebuilt from its pieces, except for its fifth line, which is checked by its shape. The other
 * cases send unknown codes, a null request, or requests lacking their context or parameter block,
 * and expect a refusal that writes nothing into the context or the block. The log is cleared and
 * captured through host_log, so only the listed commands may log, with the exact lines given.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/host_log.h"
#include "vorev/lum.h"

namespace {

// Zero or negative `times` gives an empty string.
std::string Repeat(const char* bytes, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += bytes;
    return out;
}

// The banner built independently from its description.
std::string ExpectedBanner() {
    // Six lines of 61 characters each, every one preceded by a line feed and a space, plus a final
    // line feed. The fifth line is left empty, so from there on the expected string runs 61 bytes
    // behind the real banner.
    const std::string side = "\xBA";
    const std::string lines[] = {
        "\xC9" + Repeat("\xCD", 59) + "\xBB",
        side + " " + Repeat("\xDB", 5) + Repeat("\xB2", 6) + Repeat("\xB1", 6) + Repeat("\xB0", 6) + " L U M Y O " +
            Repeat("\xB0", 6) + Repeat("\xB1", 6) + Repeat("\xB2", 6) + Repeat("\xDB", 5) + " " + side,
        side + std::string(11, ' ') + "YORK INTERNATIONAL , driver Installed." + std::string(10, ' ') + side,
        side + std::string(15, ' ') + "V.I.D ezuzoduz , Assci Protocol" + std::string(13, ' ') + side,
        "",  // line 5 is checked by its shape
        "\xC8" + Repeat("\xCD", 59) + "\xBC",
    };
    std::string banner;
    for (const std::string& line : lines) banner += "\n " + line;
    return banner + "\n";
}

TEST(GetDriverInfo, FillsAllTenValuesWithoutAContext) {
    DriverInfo info;
    // A fill pattern: any field the command leaves unfilled keeps it and fails its comparison.
    std::memset(&info, 0xA5, sizeof info);
    DriverRequest request{nullptr, LUM_GET_DRIVER_INFO, 0, 0, &info};
    ASSERT_EQ(LumMain(&request), LUM_DONE);
    EXPECT_EQ(info.hostWord80, 80);
    EXPECT_STREQ(info.equipmentName, "YORK INTERNATIONAL");
    EXPECT_EQ(info.contextSize, 3060);
    EXPECT_EQ(info.hostWord4, 4);
    EXPECT_EQ(info.defaultBaud, 9600);
    EXPECT_EQ(info.defaultDataBits, 8);
    EXPECT_EQ(info.defaultStopBits, 0);
    EXPECT_EQ(info.defaultParity, 0);
    EXPECT_EQ(info.hostWord1, 1);
    ASSERT_NE(info.banner, nullptr);
}

TEST(GetDriverInfo, BannerIsByteExactInCodePage437) {
    DriverInfo info{};
    DriverRequest request{nullptr, LUM_GET_DRIVER_INFO, 0, 0, &info};
    ASSERT_EQ(LumMain(&request), LUM_DONE);
    const std::string banner(info.banner);
    // 379 = six lines of 63 bytes (line feed, space, 61 characters) plus the closing line feed.
    ASSERT_EQ(banner.size(), 379u);

    const std::string expected = ExpectedBanner();
    // Lines 1 to 4 and 6 are fixed; line 5 is "║", 7 spaces, a text ending in
    // "Version 7.00", spaces up to the frame, "║".
    const std::size_t line5 = 4 * 63;  // each line: line feed, space, 61 characters
    EXPECT_EQ(banner.substr(0, line5), expected.substr(0, line5));
    // In the real banner the sixth line starts at 252 + 63 = 315; in the expected one it starts at
    // 254, just after the "\n " of the empty fifth line.
    EXPECT_EQ(banner.substr(line5 + 63), expected.substr(line5 + 2));
    const std::string fifth = banner.substr(line5, 63);
    EXPECT_EQ(fifth.substr(0, 2), "\n ");
    EXPECT_EQ(fifth.substr(2, 8), "\xBA       ");
    EXPECT_EQ(fifth.back(), '\xBA');
    // 52 = 63 − 10 − 1: the bytes between the frame byte with its seven spaces and the closing
    // frame byte. The text must start at once at byte 10 and, once trailing spaces are cut, end in
    // the twelve given characters.
    const std::string text = fifth.substr(10, 52);
    const std::size_t end = text.find_last_not_of(' ');
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.substr(0, end + 1).substr(end + 1 - 12), "Version 7.00");
    EXPECT_NE(text[0], ' ');
}

TEST(LumMain, CodesWithoutHandlerRefuseAndTouchNothing) {
    StationContext context;
    // Distinct fill patterns for context and block, so a write into either one shows.
    std::memset(&context, 0x5A, sizeof context);
    StationContext before = context;
    unsigned char params[64];
    std::memset(params, 0x3C, sizeof params);
    // INT32_MIN is written as −2147483647 − 1, because 2147483648 does not fit in int and its
    // negation would not have type int32.
    for (std::int32_t code : {0, 8, 9, 16, 17, 255, -1, -2147483647 - 1, 2147483647}) {
        DriverRequest request{&context, code, 1, 0, params};
        EXPECT_EQ(LumMain(&request), LUM_REFUSED) << "code " << code;
        EXPECT_EQ(std::memcmp(&context, &before, sizeof context), 0) << "code " << code;
        for (unsigned char byte : params) ASSERT_EQ(byte, 0x3C) << "code " << code;
    }
}

// GetDriverInfo, which needs no context, is still refused without its info block.
TEST(LumMain, NullRequestOrInfoBlockIsRefused) {
    EXPECT_EQ(LumMain(nullptr), LUM_REFUSED);
    DriverRequest request{nullptr, LUM_GET_DRIVER_INFO, 0, 0, nullptr};
    EXPECT_EQ(LumMain(&request), LUM_REFUSED);
}

// A request without the context or parameter block its command needs is
// refused before the command does anything; only the three commands that log
// every call (BlockParse, SingleRead, BlockWrite) still log it.
TEST(LumMain, MissingContextOrParamsAreRefusedAsEachCommandDoes) {
    using Lines = std::vector<std::string>;
    // The exact lines expected from the three logging commands, each with an empty tag name,
    // whether the request carries a zero-filled block or no block at all.
    const std::string blockParseLine = "VOREV: BlockParse called tag ''";
    const std::string singleReadLine = "VOREV: SIngleRead failed. Not supported. Tag ''";
    const std::string blockWriteLine = "VOREV: BlockWrite() not supported. Tag ''";
    struct Case {
        std::int32_t command;
        bool withContext;
        std::int32_t result;
        Lines log;
    };
    // GetDriverInfo is done only without a context; EndLum, CloseCom and ReopenCom are tried only
    // without a context.
    const Case cases[] = {
        {LUM_COLD_START, false, LUM_REFUSED, {}},
        {LUM_COLD_START, true, LUM_REFUSED, {}},
        {LUM_WARM_START, false, LUM_REFUSED, {}},
        {LUM_WARM_START, true, LUM_REFUSED, {}},
        {LUM_SINGLE_PARSE, false, LUM_REFUSED, {}},
        {LUM_SINGLE_PARSE, true, LUM_REFUSED, {}},
        {LUM_BLOCK_PARSE, false, LUM_REFUSED, {blockParseLine}},
        {LUM_BLOCK_PARSE, true, LUM_REFUSED, {blockParseLine}},
        {LUM_SINGLE_READ, false, LUM_REFUSED, {singleReadLine}},
        {LUM_SINGLE_READ, true, LUM_REFUSED, {singleReadLine}},
        {LUM_BLOCK_READ, false, LUM_REFUSED, {}},
        {LUM_BLOCK_READ, true, LUM_REFUSED, {}},
        {LUM_SINGLE_WRITE, false, LUM_REFUSED, {}},
        {LUM_SINGLE_WRITE, true, LUM_REFUSED, {}},
        {LUM_BLOCK_WRITE, false, LUM_REFUSED, {blockWriteLine}},
        {LUM_BLOCK_WRITE, true, LUM_REFUSED, {blockWriteLine}},
        {LUM_END_LUM, false, LUM_REFUSED, {}},
        {LUM_CLOSE_COM, false, LUM_REFUSED, {}},
        {LUM_REOPEN_COM, false, LUM_REFUSED, {}},
        {LUM_GET_DRIVER_INFO, false, LUM_DONE, {}},
        {LUM_GET_DRIVER_INFO, true, LUM_REFUSED, {}},
        {LUM_CHANGE_LUM_PARAMS, false, LUM_REFUSED, {}},
        {LUM_CHANGE_LUM_PARAMS, true, LUM_REFUSED, {}},
    };
    for (const Case& c : cases) {
        StationContext context;
        std::memset(&context, 0, sizeof context);
        const StationContext before = context;
        // Without the context the command gets a zero-filled block of any
        // kind; with the context, no block.
        union {
            DriverInfo info;
            ColdStartParams coldStart;
            ChangeLumParams change;
            ParseParams parse;
            BlockReadParams block;
        } params;
        // The union is as large as the largest of these blocks, so whichever block a command takes
        // it as, it reads only zeros within the bounds.
        std::memset(&params, 0, sizeof params);
        // Each request lacks exactly one part: either the context or the parameter block.
        DriverRequest request{c.withContext ? &context : nullptr, c.command, 1, 0, c.withContext ? nullptr : &params};
        // Cleared before each call, so only that call's lines are compared.
        vorev_test::ClearLog();
        EXPECT_EQ(LumMain(&request), c.result) << "command " << c.command << " context " << c.withContext;
        EXPECT_EQ(vorev_test::CapturedTexts(), c.log) << "command " << c.command << " context " << c.withContext;
        EXPECT_EQ(std::memcmp(&context, &before, sizeof context), 0) << "command " << c.command;
    }
}

}  // namespace
