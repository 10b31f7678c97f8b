#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vorev/lum.h"

namespace {

std::string Repeat(const char* bytes, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += bytes;
    return out;
}

// The banner built independently from its description.
std::string ExpectedBanner() {
    const std::string side = "\xBA";
    const std::string lines[] = {
        "\xC9" + Repeat("\xCD", 59) + "\xBB",
        side + " " + Repeat("\xDB", 5) + Repeat("\xB2", 6) + Repeat("\xB1", 6) + Repeat("\xB0", 6) +
            " L U M Y O " + Repeat("\xB0", 6) + Repeat("\xB1", 6) + Repeat("\xB2", 6) + Repeat("\xDB", 5) + " " +
            side,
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
    ASSERT_EQ(banner.size(), 379u);

    const std::string expected = ExpectedBanner();
    // Lines 1 to 4 and 6 are fixed; line 5 is "║", 7 spaces, a text ending in
    // "Version 7.00", spaces up to the frame, "║".
    const std::size_t line5 = 4 * 63;  // each line: line feed, space, 61 characters
    EXPECT_EQ(banner.substr(0, line5), expected.substr(0, line5));
    EXPECT_EQ(banner.substr(line5 + 63), expected.substr(line5 + 2));
    const std::string fifth = banner.substr(line5, 63);
    EXPECT_EQ(fifth.substr(0, 2), "\n ");
    EXPECT_EQ(fifth.substr(2, 8), "\xBA       ");
    EXPECT_EQ(fifth.back(), '\xBA');
    const std::string text = fifth.substr(10, 52);
    const std::size_t end = text.find_last_not_of(' ');
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.substr(0, end + 1).substr(end + 1 - 12), "Version 7.00");
    EXPECT_NE(text[0], ' ');
}

TEST(LumMain, CodesWithoutHandlerRefuseAndTouchNothing) {
    StationContext context;
    std::memset(&context, 0x5A, sizeof context);
    StationContext before = context;
    unsigned char params[64];
    std::memset(params, 0x3C, sizeof params);
    for (std::int32_t code : {0, 8, 9, 16, 17, 255, -1, -2147483647 - 1, 2147483647}) {
        DriverRequest request{&context, code, 1, 0, params};
        EXPECT_EQ(LumMain(&request), LUM_REFUSED) << "code " << code;
        EXPECT_EQ(std::memcmp(&context, &before, sizeof context), 0) << "code " << code;
        for (unsigned char byte : params) ASSERT_EQ(byte, 0x3C) << "code " << code;
    }
}

TEST(LumMain, NullRequestOrInfoBlockIsRefused) {
    EXPECT_EQ(LumMain(nullptr), LUM_REFUSED);
    DriverRequest request{nullptr, LUM_GET_DRIVER_INFO, 0, 0, nullptr};
    EXPECT_EQ(LumMain(&request), LUM_REFUSED);
}

}  // namespace
