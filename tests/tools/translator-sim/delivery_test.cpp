// The handovers of a reply per delivery mode, on a virtual clock: byte i of
// a reply is complete at i x interval, and no handover may come earlier than
// the completion of its last byte.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "delivery.h"

namespace translator_sim {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

nanoseconds ByteTime(long baud) { return nanoseconds(10000000000L / baud); }

Delivery Mode(const std::string& text) {
    Delivery delivery;
    std::string why;
    EXPECT_TRUE(ParseDelivery(text, delivery, why)) << text << ": " << why;
    return delivery;
}

std::vector<std::size_t> Sizes(const std::vector<Handover>& plan) {
    std::vector<std::size_t> sizes;
    std::size_t previous = 0;
    for (const Handover& h : plan) {
        sizes.push_back(h.end - previous);
        previous = h.end;
    }
    return sizes;
}

// What holds for every mode: every byte handed over once, in order, never
// before its line time, and no handover later than the slowest rule allows.
void ExpectSound(const std::vector<Handover>& plan, std::size_t length, nanoseconds interval, nanoseconds latest) {
    ASSERT_FALSE(plan.empty());
    EXPECT_EQ(plan.back().end, length);
    std::size_t previous = 0;
    nanoseconds previousAt{0};
    for (const Handover& h : plan) {
        EXPECT_GT(h.end, previous);
        EXPECT_GE(h.at, previousAt);
        EXPECT_GE(h.at, interval * static_cast<long>(h.end - 1)) << "early handover ending at " << h.end;
        EXPECT_LE(h.at, interval * static_cast<long>(h.end - 1) + latest) << "late handover ending at " << h.end;
        previous = h.end;
        previousAt = h.at;
    }
}

TEST(Delivery, EveryModeHandsEveryByteOverNoEarlierThanTheLineAllows) {
    struct Case {
        const char* mode;
        long baud;
        long gapMs;
        nanoseconds latest;  // the most a handover may wait after its last byte
    };
    const Case cases[] = {
        {"byte", 9600, 0, nanoseconds(0)},          {"uart", 9600, 0, ByteTime(9600) * 4},
        {"uart:16", 57600, 0, ByteTime(57600) * 4}, {"uart:1", 19200, 0, nanoseconds(0)},
        {"uart", 9600, 50, ByteTime(9600) * 4},     {"usb", 9600, 0, milliseconds(16)},
        {"usb", 57600, 0, milliseconds(16)},        {"usb:2", 19200, 0, milliseconds(2)},
        {"usb", 9600, 50, milliseconds(16)},
    };
    for (const Case& c : cases) {
        for (const std::size_t length :
             {std::size_t{1}, std::size_t{13}, std::size_t{62}, std::size_t{430}, std::size_t{464}}) {
            SCOPED_TRACE(std::string(c.mode) + " at " + std::to_string(c.baud) + " Bd, gap " + std::to_string(c.gapMs) +
                         " ms, " + std::to_string(length) + " bytes");
            const nanoseconds interval = ByteTime(c.baud) + milliseconds(c.gapMs);
            ExpectSound(PlanDelivery(length, interval, ByteTime(c.baud), Mode(c.mode)), length, interval, c.latest);
        }
    }
}

TEST(Delivery, ByteByByteIsOneHandoverPerByteAtItsLineTime) {
    const auto plan = PlanDelivery(430, ByteTime(9600), ByteTime(9600), Mode("byte"));
    ASSERT_EQ(plan.size(), 430u);
    EXPECT_EQ(plan[0].at, nanoseconds(0));
    EXPECT_EQ(plan[429].at, ByteTime(9600) * 429);
}

TEST(Delivery, UartHandsOverBurstsAtTheTriggerLevelAndTheRestAfterFourByteTimes) {
    const nanoseconds t = ByteTime(9600);
    const auto plan = PlanDelivery(430, t, t, Mode("uart"));
    const std::vector<std::size_t> sizes = Sizes(plan);
    ASSERT_EQ(sizes.size(), 31u);  // 30 bursts of 14 and 10 bytes at the end
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 14u) << i;
    EXPECT_EQ(sizes.back(), 10u);
    EXPECT_EQ(plan[0].at, t * 13);
    EXPECT_EQ(plan.back().at, t * (429 + 4));

    // A reply that fills the last burst exactly needs no silence.
    EXPECT_EQ(PlanDelivery(28, t, t, Mode("uart")).back().at, t * 27);
    EXPECT_EQ(Sizes(PlanDelivery(40, t, t, Mode("uart:16"))), (std::vector<std::size_t>{16, 16, 8}));
    // Bytes further apart than the time-out come one by one.
    const auto slow = PlanDelivery(5, t + milliseconds(10), t, Mode("uart"));
    EXPECT_EQ(Sizes(slow), (std::vector<std::size_t>(5, 1)));
    EXPECT_EQ(slow[1].at, t + milliseconds(10) + t * 4);
}

TEST(Delivery, UsbHandsOverFullPacketsOrWhatCameWithinTheLatencyTimer) {
    // 9600 Bd: 16 ms hold 16 bytes (0 .. 15.4 ms), far from a full packet.
    const nanoseconds slow = ByteTime(9600);
    const auto at9600 = PlanDelivery(464, slow, slow, Mode("usb"));
    EXPECT_EQ(Sizes(at9600).front(), 16u);
    EXPECT_EQ(at9600.front().at, milliseconds(16));
    EXPECT_EQ(at9600[1].at, slow * 16 + milliseconds(16));
    // 57600 Bd: a packet fills in 10.6 ms; the last, partial one waits for the timer.
    const nanoseconds fast = ByteTime(57600);
    const auto at57600 = PlanDelivery(430, fast, fast, Mode("usb"));
    EXPECT_EQ(Sizes(at57600), (std::vector<std::size_t>{62, 62, 62, 62, 62, 62, 58}));
    EXPECT_EQ(at57600.front().at, fast * 61);
    EXPECT_EQ(at57600.back().at, fast * 372 + milliseconds(16));
    // A shorter timer hands over smaller packets sooner.
    const auto shortTimer = PlanDelivery(100, fast, fast, Mode("usb:2"));
    EXPECT_EQ(Sizes(shortTimer).front(), 12u);  // bytes complete by 2 ms: 0 .. 11 (1.91 ms)
    EXPECT_EQ(shortTimer.front().at, milliseconds(2));
}

TEST(Delivery, UnpacedRepliesGoAtOnceSaveForTheUsbTimer) {
    EXPECT_EQ(PlanDelivery(430, nanoseconds(0), nanoseconds(0), Mode("byte")).back().at, nanoseconds(0));
    EXPECT_EQ(PlanDelivery(430, nanoseconds(0), nanoseconds(0), Mode("uart")).back().at, nanoseconds(0));
    const auto usb = PlanDelivery(130, nanoseconds(0), nanoseconds(0), Mode("usb"));
    EXPECT_EQ(Sizes(usb), (std::vector<std::size_t>{62, 62, 6}));
    EXPECT_EQ(usb[1].at, nanoseconds(0));
    EXPECT_EQ(usb[2].at, milliseconds(16));
    EXPECT_TRUE(PlanDelivery(0, ByteTime(9600), ByteTime(9600), Mode("usb")).empty());
}

TEST(Delivery, ParsesItsNamesAndRefusesOthers) {
    EXPECT_EQ(DeliveryName(Mode("byte")), "byte");
    EXPECT_EQ(DeliveryName(Mode("uart")), "uart:14");
    EXPECT_EQ(DeliveryName(Mode("uart:16")), "uart:16");
    EXPECT_EQ(DeliveryName(Mode("usb")), "usb:16");
    EXPECT_EQ(DeliveryName(Mode("usb:255")), "usb:255");
    for (const char* bad :
         {"", "bytes", "byte:2", "uart:0", "uart:17", "uart:", "usb:0", "usb:256", "usb:1x", "UART"}) {
        Delivery delivery;
        std::string why;
        EXPECT_FALSE(ParseDelivery(bad, delivery, why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

}  // namespace
}  // namespace translator_sim
