// The monitor line behind each slot, by the rule the driver decodes with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor_text.h"

namespace lumhost {
namespace {

SlotLabels Labels(const std::string& text) { return MonitorSlotLabels(text.c_str(), text.size() + 1); }

TEST(MonitorText, FirstLineSkippedThenLineKToSlotKMinusOne) {
    const std::string text =
        "\n\r"
        "MONITOR UNIT 01\n\r"
        "P01 LEAVING   44.5 F\n\r"
        "\n\r"  // an empty line uses up its slot
        "P03 VALVE CLOSED\r"
        "*";  // no carriage return after it: no line
    const SlotLabels labels = Labels(text);
    EXPECT_EQ(labels[0], "MONITOR UNIT 01");
    EXPECT_EQ(labels[1], "P01 LEAVING 44.5 F");
    EXPECT_EQ(labels[2], "");
    EXPECT_EQ(labels[3], "P03 VALVE CLOSED");
    EXPECT_EQ(labels[4], "");
}

TEST(MonitorText, WithoutCarriageReturnNoSlotHasALine) {
    for (const SlotLabels& labels : {Labels(""), Labels("MONITOR UNIT 01 P01 44.5"), Labels("first only\r")}) {
        for (const std::string& label : labels) EXPECT_EQ(label, "");
    }
}

TEST(MonitorText, AtMost83Lines) {
    std::string text = "first\r";
    for (int line = 1; line <= 90; ++line) text += "line " + std::to_string(line) + "\r";
    const SlotLabels labels = Labels(text);
    EXPECT_EQ(labels[0], "line 1");
    EXPECT_EQ(labels[82], "line 83");
}

TEST(MonitorText, StopsAtTheZeroByteOrTheBufferEnd) {
    const char withZero[] = "first\rP01 A 1.0\r\0P02 B 2.0\r";
    const SlotLabels cut = MonitorSlotLabels(withZero, sizeof withZero);
    EXPECT_EQ(cut[0], "P01 A 1.0");
    EXPECT_EQ(cut[1], "");

    // A receive buffer full to its last byte, no zero byte anywhere: the
    // text ends with the buffer (AddressSanitizer sees any read beyond it).
    std::vector<char> full(LUM_RX_SIZE, 'x');
    full[0] = '\r';
    full[10] = '\r';
    full[LUM_RX_SIZE - 1] = '\r';
    const SlotLabels labels = MonitorSlotLabels(full.data(), full.size());
    EXPECT_EQ(labels[0], "xxxxxxxxx");
    EXPECT_EQ(labels[1].size(), kMaxMonitorLine);  // the rest is one long line, cut as the driver cuts it
    EXPECT_EQ(labels[2], "");
}

TEST(MonitorText, LabelsArePrintable) {
    const SlotLabels labels = Labels("\r\n  P01\tODD \x1b[31m TEXT \xdb\x7f  \n\r");
    EXPECT_EQ(labels[0], "P01 ODD ?[31m TEXT ??");
}

}  // namespace
}  // namespace lumhost
