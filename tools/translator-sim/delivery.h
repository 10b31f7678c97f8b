// How the bytes of a reply reach the reader's side of the line. On a real
// line every byte takes its line time; what differs is when the receiving
// hardware hands the bytes it has over:
//   byte  each byte as soon as it is in (a bare UART, a pseudo-terminal)
//   uart  a receive FIFO: a burst when the trigger level (14 bytes) is
//         reached, the rest after 4 byte times of silence
//   usb   a USB serial adapter: a packet of 62 bytes when that many are in,
//         otherwise what has gathered when the latency timer (16 ms) runs
//         out, counted from the first byte of the packet
// A handover is never earlier than the line time of its last byte.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace translator_sim {

enum class DeliveryKind { byte, uart, usb };

inline constexpr std::size_t uartTriggerLevel = 14;
inline constexpr std::size_t uartFifoSize = 16;
inline constexpr long uartSilenceByteTimes = 4;
inline constexpr std::size_t usbPacketBytes = 62;
inline constexpr long usbLatencyMs = 16;
inline constexpr long maxUsbLatencyMs = 255;

struct Delivery {
    DeliveryKind kind = DeliveryKind::byte;
    std::size_t burstBytes = uartTriggerLevel;  // uart: trigger level
    long latencyMs = usbLatencyMs;              // usb: latency timer
};

// "byte", "uart", "uart:N" (trigger level 1-16), "usb", "usb:MS" (latency
// timer 1-255 ms); false with why set when text is none of them.
bool ParseDelivery(const std::string& text, Delivery& delivery, std::string& why);
std::string DeliveryName(const Delivery& delivery);

// One handover: bytes [previous end, end) become readable at `at`, counted
// from the moment the reply's first byte is complete.
struct Handover {
    std::size_t end = 0;
    std::chrono::nanoseconds at{};
};

// The handovers of a reply of `length` bytes whose byte i is complete at
// i x interval; byteTime (10 bit times) sets the silence of a FIFO's time-out.
// Ends increase strictly and the last one is `length`; times never decrease.
std::vector<Handover> PlanDelivery(std::size_t length, std::chrono::nanoseconds interval,
                                   std::chrono::nanoseconds byteTime, const Delivery& delivery);

}  // namespace translator_sim
