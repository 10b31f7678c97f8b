/*
 * Turns a delivery option string into a Delivery, names it back, and plans when the bytes of a
 * reply become readable. PlanDelivery dispatches on the kind: byte hands over every byte alone,
 * uart models a receive FIFO with a trigger level and a silence time-out, and usb models an
 * adapter with a packet size and a latency timer. All times are offsets from the completion of the
 * reply's first byte, byte i completing at i × interval.
 */
#include "delivery.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace translator_sim {
namespace {

using std::chrono::nanoseconds;

// Digits only, so a sign, a space or an empty suffix is rejected; errno catches overflow, and "20"
// fails the uart range of 1 to 16.
bool ParseSuffix(const std::string& text, long low, long high, long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    value = std::strtol(text.c_str(), nullptr, 10);
    return errno == 0 && value >= low && value <= high;
}

nanoseconds CompleteAt(std::size_t index, nanoseconds interval) { return interval * static_cast<long>(index); }

std::vector<Handover> PlanBytes(std::size_t length, nanoseconds interval) {
    std::vector<Handover> plan;
    plan.reserve(length);
    // One handover per byte at its own completion time; a length of 0 gives an empty plan.
    for (std::size_t i = 0; i < length; ++i) plan.push_back({i + 1, CompleteAt(i, interval)});
    return plan;
}

// A burst when the FIFO holds the trigger level; a partial one when no byte
// follows within the time-out.
std::vector<Handover> PlanUart(std::size_t length, nanoseconds interval, nanoseconds byteTime, std::size_t burst) {
    // Four byte times of silence.
    const nanoseconds timeout = byteTime * uartSilenceByteTimes;
    std::vector<Handover> plan;
    std::size_t held = 0;
    for (std::size_t i = 0; i < length; ++i) {
        ++held;
        const bool last = i + 1 == length;
        // A full FIFO wins over the time-out. With burst 14, length 20 and interval no longer than
        // the time-out, the plan is {14 at 13 × interval} then {20 at 19 × interval + timeout}.
        if (held == burst) {
            plan.push_back({i + 1, CompleteAt(i, interval)});
            held = 0;
        } else if (last || interval > timeout) {
            plan.push_back({i + 1, CompleteAt(i, interval) + timeout});
            held = 0;
        }
    }
    return plan;
}

// A packet when it is full; otherwise what is in when the latency timer,
// started by the packet's first byte, runs out.
std::vector<Handover> PlanUsb(std::size_t length, nanoseconds interval, nanoseconds latency) {
    std::vector<Handover> plan;
    std::size_t first = 0;
    while (first < length) {
        // The latency timer starts when the packet's first byte completes.
        const nanoseconds deadline = CompleteAt(first, interval) + latency;
        const std::size_t full = std::min(length, first + usbPacketBytes);
        // A packet goes out full only when all 62 of its bytes complete by the deadline;
        // otherwise, including a short tail of the reply, the timer decides.
        if (CompleteAt(full - 1, interval) <= deadline && full == first + usbPacketBytes) {
            plan.push_back({full, CompleteAt(full - 1, interval)});
            first = full;
            continue;
        }
        // Bytes first .. last are in by the deadline (at least the first).
        std::size_t last = full - 1;
        if (interval.count() > 0) {
            // deadline / interval is the index of the last byte complete by then, never less than
            // first. With interval 1 ms, latency 16 ms and 100 bytes the plan is {17 at 16 ms},
            // then {34 at 33 ms}, and so on.
            last = std::min<std::size_t>(last, static_cast<std::size_t>(deadline / interval));
        }
        plan.push_back({last + 1, deadline});
        first = last + 1;
    }
    return plan;
}

}  // namespace

bool ParseDelivery(const std::string& text, Delivery& delivery, std::string& why) {
    const std::size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const bool hasValue = colon != std::string::npos;
    const std::string value = hasValue ? text.substr(colon + 1) : std::string();
    // Reset first so an omitted suffix keeps the defaults and no earlier setting leaks through.
    delivery = Delivery{};
    long number = 0;
    // "byte" takes no suffix, so "byte:1" falls to the final branch as unknown.
    if (name == "byte" && !hasValue) {
        delivery.kind = DeliveryKind::byte;
    } else if (name == "uart") {
        delivery.kind = DeliveryKind::uart;
        // "uart:" with nothing after the colon counts as a value and fails, since an empty suffix
        // is rejected.
        if (hasValue && !ParseSuffix(value, 1, static_cast<long>(uartFifoSize), number)) {
            why = "the FIFO trigger level is 1 to 16 bytes";
            return false;
        }
        if (hasValue) delivery.burstBytes = static_cast<std::size_t>(number);
    } else if (name == "usb") {
        delivery.kind = DeliveryKind::usb;
        if (hasValue && !ParseSuffix(value, 1, maxUsbLatencyMs, number)) {
            why = "the latency timer is 1 to 255 ms";
            return false;
        }
        if (hasValue) delivery.latencyMs = number;
    } else {
        why = "takes byte, uart[:BYTES] or usb[:MS]";
        return false;
    }
    return true;
}

std::string DeliveryName(const Delivery& delivery) {
    switch (delivery.kind) {
        case DeliveryKind::byte: return "byte";
        case DeliveryKind::uart: return "uart:" + std::to_string(delivery.burstBytes);
        case DeliveryKind::usb: return "usb:" + std::to_string(delivery.latencyMs);
    }
    // Reached only for a kind value outside the enumerators.
    return "byte";
}

std::vector<Handover> PlanDelivery(std::size_t length, nanoseconds interval, nanoseconds byteTime,
                                   const Delivery& delivery) {
    switch (delivery.kind) {
        case DeliveryKind::byte: break;
        case DeliveryKind::uart:
            // The clamp keeps the FIFO logic valid even for a Delivery built without
            // ParseDelivery.
            return PlanUart(length, interval, byteTime, std::clamp<std::size_t>(delivery.burstBytes, 1, uartFifoSize));
        case DeliveryKind::usb: return PlanUsb(length, interval, std::chrono::milliseconds(delivery.latencyMs));
    }
    return PlanBytes(length, interval);
}

}  // namespace translator_sim
