// Station lifecycle commands through LumMain, over the scripted line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "support/host_log.h"
#include "support/scripted_line.h"
#include "vorev/lum.h"

namespace {

using vorev_test::CapturedLog;
using vorev_test::CapturedTexts;
using vorev_test::ScriptedLine;
using Lines = std::vector<std::string>;

// Station number sent in every request; the init file names vorEV41.int in TearDown and
// WriteInitFile carry the same number, so they must change with it.
constexpr std::int32_t kStationNumber = 41;
// The close reply is 59 bytes so that it is longer than the 11-byte logoff reply: after EndLum the
// first 20 bytes of rx show 11 logoff bytes followed by 9 leftover 'c' bytes.
const std::string kCloseReply(59, 'c');
// The trace log renders these bytes as <Cr><Lf>BYE    <Cr><Lf>, which the EndLum test matches.
const std::string kLogoffReply = "\r\nBYE    \r\n";  // 11 bytes

// Each test runs in a directory of its own, where the station's init file lives.
class Lifecycle : public ::testing::Test {
  protected:
    // Gives each test a fresh temporary directory as its working directory, a zeroed station
    // context and an empty captured log.
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a
        // string literal.
        char pattern[] = "/tmp/vorev-lifecycle-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The previous working directory is saved so TearDown can return to it before it deletes
        // the temporary directory.
        ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        // Zeroing the context means every test starts with port 0, all flags clear and empty
        // strings, which several expectations rely on.
        std::memset(&context, 0, sizeof context);
        vorev_test::ClearLog();
    }
    void TearDown() override {
        // rmdir only removes an empty directory, so the init file that a test may have left behind
        // is deleted first.
        ASSERT_EQ(chdir(previous_), 0);
        std::remove((dir_ + "/vorEV41.int").c_str());
        rmdir(dir_.c_str());
    }

    // The relative name makes the file land in the test's temporary directory, where ColdStart
    // looks for the station's init file.
    void WriteInitFile(const char* text) {
        std::FILE* file = std::fopen("vorEV41.int", "w");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
    }

    // The request carries the fixture's context, the command, the station number, a zero word and
    // the optional parameter block; commands without a block pass nullptr.
    std::int32_t Run(std::int32_t command, void* params = nullptr) {
        DriverRequest request{&context, command, kStationNumber, 0, params};
        return LumMain(&request);
    }

    // With a timeout of 150, the driver sets a read time-out of 1500 ms on the line; this is
    // checked in the open-and-configure test.
    std::int32_t ColdStartOn(const char* device, std::int32_t usePort = 1, std::int32_t timeout = 150) {
        ColdStartParams block{};
        // strncpy bounds the copy to the array, but a name that fills it leaves no terminating
        // zero; the refusal test builds such a block directly.
        std::strncpy(block.deviceName, device, sizeof block.deviceName);
        block.usePort = usePort;
        block.timeout = timeout;
        block.baud = 19200;
        block.dataBits = 7;
        block.stopBits = 2;
        block.parity = 2;
        return Run(LUM_COLD_START, &block);
    }

    StationContext context;

  private:
    std::string dir_;
    char previous_[4096] = {};
};

// With usePort 0, ColdStart only logs and reads the init file, opening no device and leaving the
// logon flags and the preset command untouched.
TEST_F(Lifecycle, ColdStartWithoutPortOnlyLogsAndReadsTheInitFile) {
    ScriptedLine line;
    std::memcpy(context.command, "keep", 5);
    context.loggedOn = 1;
    context.chillerOpen = 1;
    EXPECT_EQ(ColdStartOn("COM1", 0), LUM_DONE);
    EXPECT_TRUE(line.Opened().empty());
    EXPECT_TRUE(line.Writes().empty());
    EXPECT_STREQ(context.command, "keep");
    EXPECT_EQ(context.loggedOn, 1);
    EXPECT_EQ(context.chillerOpen, 1);
    EXPECT_EQ(context.portInUse, 0);
    const Lines log = CapturedTexts();
    ASSERT_EQ(log.size(), 2u);
    // The version line must match the standard __DATE__ format ("Mmm dd yyyy") and __TIME__ format
    // ("hh:mm:ss").
    EXPECT_TRUE(std::regex_match(log[0], std::regex("LUMSYO> ColdStart\\(\\) version compiled on "
                                                    "[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} at time "
                                                    "[0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << log[0];
    EXPECT_EQ(log[1], "VorEV : File vorEV41.int not found. configured for YORK TALK comms TRANSLATOR");
}

TEST_F(Lifecycle, ColdStartOpensConfiguresClosesTheLinkAndLogsOff) {
    struct Case {
        const char* initFile;
        const char* preset;
    };
    // Without an init file the station uses the YORK TALK translator and its list command ends in
    // " c"; the file XL=1 selects the XL form, which has no such suffix.
    for (const Case c : {Case{"", "list f02,s01 c\r"}, Case{"XL=1\n", "list f02,s01\r"}}) {
        ScriptedLine line;
        // An empty initFile string means no file is written for that case.
        if (*c.initFile != '\0') WriteInitFile(c.initFile);
        context.loggedOn = 1;
        context.chillerOpen = 1;
        line.Expect("close link\r", kCloseReply);
        line.Expect("logoff\r", kLogoffReply);
        ASSERT_EQ(ColdStartOn("COM3"), LUM_DONE);
        EXPECT_EQ(line.Opened(), Lines{"COM3"});
        const vorev::LineSettings& settings = line.OpenedSettings().front();
        EXPECT_EQ(settings.handshake, 8);  // DTR and RTS control off, whatever the host said
        EXPECT_EQ(settings.baud, 19200);
        EXPECT_EQ(context.port, ScriptedLine::kHandle);
        EXPECT_EQ(context.timeout, 150);
        EXPECT_EQ(context.portSettings.handshake, 8);
        EXPECT_STREQ(context.portSettings.name, "COM3");
        EXPECT_EQ(context.loggedOn, 0);
        EXPECT_EQ(context.chillerOpen, 0);
        EXPECT_EQ(std::string(context.command), c.preset);
        EXPECT_EQ(line.Writes(), (Lines{"close link\r", "logoff\r"}));
        // The expected pauses are one 250 ms pause and two 3000 ms pauses, in that order.
        EXPECT_EQ(line.Pauses(), (std::vector<std::uint32_t>{250, 3000, 3000}));
        EXPECT_EQ(line.TimeoutsSetMs().front(), 1500u);
        // The file and context are reset so that the second case starts like a new test; the
        // ScriptedLine is recreated on each pass.
        std::remove("vorEV41.int");
        context = StationContext{};
    }
}

TEST_F(Lifecycle, ColdStartThatCannotOpenNamesTheDeviceAndSendsNothing) {
    ScriptedLine line;
    line.openResult = 1;
    EXPECT_EQ(ColdStartOn("COM9"), LUM_DEVICE_FAILED);
    EXPECT_EQ(CapturedTexts().back(), "VorEV : Fail to open COM9");
    EXPECT_TRUE(line.Writes().empty());
    EXPECT_EQ(context.port, 0u);
}

TEST_F(Lifecycle, DeviceNamesThatDoNotFitAreRefusedNeverCut) {
    ScriptedLine line;
    ColdStartParams block{};
    // The name fills all 12 bytes with no zero byte; the driver must refuse it rather than
    // truncate it, so the log shows all twelve characters and nothing is opened.
    std::memset(block.deviceName, 'D', sizeof block.deviceName);  // 12 characters, no zero byte
    block.usePort = 1;
    block.timeout = 100;
    EXPECT_EQ(Run(LUM_COLD_START, &block), LUM_DEVICE_FAILED);
    EXPECT_EQ(CapturedTexts().back(), "VorEV : Fail to open DDDDDDDDDDDD");
    EXPECT_TRUE(line.Opened().empty());

    ChangeLumParams change{};
    std::memset(change.deviceName, 'E', sizeof change.deviceName);
    change.timeout = 77;
    EXPECT_EQ(Run(LUM_CHANGE_LUM_PARAMS, &change), LUM_DEVICE_FAILED);
    EXPECT_EQ(CapturedTexts().back(), "VorEV : Error with Change Lum Params (ChangeLumParams)");
    EXPECT_TRUE(line.Opened().empty());
    // timeout is still the 0 set by SetUp, which shows that no field of the refused block was
    // copied into the context.
    EXPECT_EQ(context.timeout, 0);  // nothing of a refused block is taken
    EXPECT_EQ(context.portSettings.name[0], '\0');
}

// The open count rises to four: two cold starts, one ReOpenCom, and the reopen done by
// ChangeLumParams.
TEST_F(Lifecycle, OpeningAgainFirstClosesTheOpenDevice) {
    ScriptedLine line;
    ASSERT_EQ(ColdStartOn("NUL"), LUM_DONE);
    ASSERT_EQ(ColdStartOn("NUL"), LUM_DONE);
    EXPECT_EQ(line.Closes(), 1);
    EXPECT_EQ(Run(LUM_REOPEN_COM), LUM_DONE);
    EXPECT_EQ(line.Closes(), 2);

    // Unchanged name on an open device: closed without a telegram and
    // reopened with the new settings.
    const std::size_t writes = line.Writes().size();
    ChangeLumParams change{};
    std::strcpy(change.deviceName, "NUL");
    change.baud = 4800;
    change.dataBits = 8;
    EXPECT_EQ(Run(LUM_CHANGE_LUM_PARAMS, &change), LUM_DONE);
    EXPECT_EQ(line.Closes(), 3);
    EXPECT_EQ(line.Writes().size(), writes);
    EXPECT_EQ(line.OpenedSettings().back().baud, 4800);
    EXPECT_EQ(line.Opened().size(), 4u);

    // A device whose close fails stays open and is not opened twice.
    line.failClose = true;
    EXPECT_EQ(Run(LUM_REOPEN_COM), LUM_DEVICE_FAILED);
    EXPECT_EQ(CapturedTexts().back(), "VorEV : Error with ReOpen Com (ReOpenCom)");
    EXPECT_EQ(line.Opened().size(), 4u);
    EXPECT_EQ(context.port, ScriptedLine::kHandle);
}

TEST_F(Lifecycle, WarmStartLogsOffAndForgetsTheLogonEvenWithoutADevice) {
    // The same logoff behaviour is checked with and without a device; only the number of writes
    // differs (two or none).
    for (bool withDevice : {false, true}) {
        ScriptedLine line;
        context.port = withDevice ? ScriptedLine::kHandle : 0;
        context.loggedOn = 1;
        context.chillerOpen = 1;
        // Input is left waiting on the line before WarmStart.
        line.Arrive("stale");
        vorev_test::ClearLog();
        // The station number in the block (65535) is the one WarmStart logs, not the fixture's 41.
        WarmStartParams block{65535};
        EXPECT_EQ(Run(LUM_WARM_START, &block), LUM_DONE);
        EXPECT_EQ(context.loggedOn, 0);
        EXPECT_EQ(context.chillerOpen, 0);
        EXPECT_EQ(line.Pauses(), (std::vector<std::uint32_t>{3000, 3000}));
        const Lines log = CapturedTexts();
        EXPECT_EQ(log.front(), "VOREV: WarmStart() called for station 65535");
        EXPECT_EQ(line.Writes().size(), withDevice ? 2u : 0u);
    }
}

// The second logoff is the one that gets an answer; the first is scripted with no reply.
TEST_F(Lifecycle, EndLumLogsOffTwiceAndClosesTheDevice) {
    ScriptedLine line;
    context.port = ScriptedLine::kHandle;
    context.timeout = 20;
    context.loggedOn = 1;
    line.Expect("close link\r", kCloseReply);
    line.Expect("logoff\r");
    line.Expect("logoff\r", kLogoffReply);
    EXPECT_EQ(Run(LUM_END_LUM), LUM_DONE);
    EXPECT_EQ(line.Writes(), (Lines{"close link\r", "logoff\r", "logoff\r"}));
    EXPECT_EQ(context.port, 0u);
    // EndLum leaves loggedOn as it found it, unlike WarmStart, which clears it.
    EXPECT_EQ(context.loggedOn, 1);  // EndLum leaves the logon flags alone
    EXPECT_EQ(line.Closes(), 1);

    Lines notices;
    // Only level-0 notices are kept, and the repeated SendStr trace is dropped, which leaves the
    // three EndLum milestones.
    for (const auto& entry : CapturedLog()) {
        if (entry.level == 0 && entry.text != "VOREV: SendStr() sending...") notices.push_back(entry.text);
    }
    EXPECT_EQ(notices,
              (Lines{"VOREV: EndLum() Closing Chiller", "VOREV: EndLum() Logging off", "VOREV: Exiting EndLum()"}));
    // The logoff reply is read over rx, which still holds the close reply;
    // the trace shows only the logoff reply.
    const Lines log = CapturedTexts();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3], "VOREV: Received...");
    EXPECT_EQ(log.back(), "DCE: <Cr><Lf>BYE    <Cr><Lf>");
    // 11 logoff bytes plus 9 remaining 'c' bytes make the 20 compared bytes.
    EXPECT_EQ(std::string(context.rx, 20), "\r\nBYE    \r\n" + std::string(9, 'c'));
    // With the port already 0, a second EndLum still returns LUM_DONE.
    EXPECT_EQ(Run(LUM_END_LUM), LUM_DONE);  // nothing left to close
}

TEST_F(Lifecycle, CloseComWithoutDeviceIsSilentAndAFailedCloseKeepsTheHandle) {
    ScriptedLine line;
    EXPECT_EQ(Run(LUM_CLOSE_COM), LUM_DONE);
    EXPECT_TRUE(CapturedTexts().empty());
    context.port = ScriptedLine::kHandle;
    line.failClose = true;
    EXPECT_EQ(Run(LUM_CLOSE_COM), LUM_DEVICE_FAILED);
    EXPECT_EQ(CapturedTexts().back(), "VorEV : Error with Closing Com (Close Com)");
    EXPECT_EQ(context.port, ScriptedLine::kHandle);
}

TEST_F(Lifecycle, ReOpenComUsesTheStoredSettingsButNotTheTimeOut) {
    ScriptedLine line;
    ASSERT_EQ(ColdStartOn("COM2"), LUM_DONE);
    ASSERT_EQ(Run(LUM_CLOSE_COM), LUM_DONE);
    // portInUse is cleared by hand so that the test can see ReOpenCom set it back to 1.
    context.portInUse = 0;
    const std::size_t timeoutsBefore = line.TimeoutsSetMs().size();
    EXPECT_EQ(Run(LUM_REOPEN_COM), LUM_DONE);
    EXPECT_EQ(line.Opened().back(), "COM2");
    EXPECT_EQ(context.portInUse, 1);
    // ReOpenCom sets no read time-out of its own, and the line reports 1000 ms instead of the 1500
    // ms set at cold start.
    EXPECT_EQ(line.TimeoutsSetMs().size(), timeoutsBefore);
    EXPECT_EQ(line.ReadTimeoutMs(), 1000u);
}

TEST_F(Lifecycle, ChangeLumParamsMovesToANewDevice) {
    ScriptedLine line;
    ASSERT_EQ(ColdStartOn("COM2"), LUM_DONE);
    const std::size_t writes = line.Writes().size();
    ChangeLumParams change{};
    std::strcpy(change.deviceName, "COM4");
    EXPECT_EQ(Run(LUM_CHANGE_LUM_PARAMS, &change), LUM_DONE);
    // Moving to a new device sends exactly one telegram, the logoff of the old device.
    EXPECT_EQ(line.Writes().size(), writes + 1);  // the logoff of the old device
    EXPECT_EQ(line.Writes().back(), "logoff\r");
    EXPECT_EQ(line.Opened(), (Lines{"COM2", "COM4"}));
    EXPECT_EQ(line.OpenedSettings().back().baud, 19200);  // old line settings kept
    EXPECT_EQ(line.ReadTimeoutMs(), 1500u);               // old time-out applied
    EXPECT_EQ(context.portInUse, 1);
}

TEST_F(Lifecycle, ChangeLumParamsWhoseOpenFailsKeepsTheNewSettingsForReOpenCom) {
    ScriptedLine line;
    // Any nonzero open result makes the open fail.
    line.openResult = 5;
    ChangeLumParams change{};
    std::strcpy(change.deviceName, "COM8");
    change.timeout = 40;
    change.baud = 2400;
    change.dataBits = 8;
    EXPECT_EQ(Run(LUM_CHANGE_LUM_PARAMS, &change), LUM_DEVICE_FAILED);
    EXPECT_EQ(CapturedTexts().back(), "VorEV : Error with Change Lum Params (ChangeLumParams)");
    // The refused open still leaves the block's timeout, name and line settings in the context, so
    // ReOpenCom later opens COM8 at 2400 baud.
    EXPECT_EQ(context.timeout, 40);
    line.openResult = 0;
    EXPECT_EQ(Run(LUM_REOPEN_COM), LUM_DONE);
    EXPECT_EQ(line.Opened().back(), "COM8");
    EXPECT_EQ(line.OpenedSettings().back().baud, 2400);
}

TEST_F(Lifecycle, CommandsWithoutTheirBlocksAreRefused) {
    ScriptedLine line;
    for (std::int32_t command : {LUM_COLD_START, LUM_WARM_START, LUM_CHANGE_LUM_PARAMS}) {
        EXPECT_EQ(Run(command, nullptr), LUM_REFUSED) << command;
    }
    // A request with no station context is refused, even for a command that takes no block.
    DriverRequest noStation{nullptr, LUM_END_LUM, 1, 0, nullptr};
    EXPECT_EQ(LumMain(&noStation), LUM_REFUSED);
    EXPECT_TRUE(line.Writes().empty());
}

}  // namespace
