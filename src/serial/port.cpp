/*
 * Sends every port call through one SerialPlatform table, the one installed with UsePlatform or
 * else NativePlatform. The Com functions check handles and counts, convert between 10 ms units and
 * milliseconds, and loop over the platform's single reads. OpenPort and ComOpen also record, per
 * thread, how the last open ended, with the system error a platform passed to NoteOpenOsError
 * during that open.
 */
#include "serial/port.h"

#include <atomic>
#include <cstring>

namespace vorev {
namespace {

std::atomic<const SerialPlatform*> g_installedPlatform{nullptr};

thread_local OpenFailure t_lastOpenFailure{kComOk, 0};
thread_local std::uint32_t t_openOsError = 0;

constexpr std::uint32_t kPurgeTimeoutUnits = 5;  // 50 ms
constexpr std::uint32_t kPurgeChunk = 512;
// A line that never falls quiet would keep the discard going for as long as
// it sends: the discard ends after this long, and the caller goes on.
constexpr std::uint64_t kPurgeMaxMs = 500;
// Longest read time-out in ms; 300000000 units (3000000000 ms) is clamped to 2147483647.
constexpr std::uint64_t kMaxTimeoutMs = 0x7FFFFFFFu;

}  // namespace

const SerialPlatform& ActivePlatform() {
    // Acquire pairs with the release in UsePlatform, so a platform stored on one thread is seen
    // complete on another; null falls back to NativePlatform.
    const SerialPlatform* installed = g_installedPlatform.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : NativePlatform();
}

void UsePlatform(const SerialPlatform* platform) { g_installedPlatform.store(platform, std::memory_order_release); }

void NoteOpenOsError(std::uint32_t osError) { t_openOsError = osError; }

OpenFailure LastOpenFailure() { return t_lastOpenFailure; }

PortHandle OpenPort(const PortSettings& settings) {
    // The name field may come without its zero byte: never read past it.
    char name[LUM_DEVICE_NAME_SIZE + 1] = {};
    std::memcpy(name, settings.name, sizeof settings.name);
    PortHandle handle = 0;
    if (ComOpen(name, settings.baud, settings.dataBits, settings.stopBits, settings.parity, settings.handshake,
                &handle) != kComOk) {
        return 0;
    }
    return handle;
}

std::int32_t ComOpen(const char* name, std::uint16_t baud, std::uint16_t dataBits, std::uint16_t stopBits,
                     std::uint16_t parity, std::uint16_t handshake, PortHandle* handle) {
    PortHandle opened = 0;
    if (name == nullptr) {
        if (handle != nullptr) *handle = 0;
        t_lastOpenFailure = {kComOpenFailed, 0};
        return kComOpenFailed;
    }
    const LineSettings line{baud, dataBits, stopBits, parity, handshake};
    // Cleared first so that only an error noted during this open is recorded.
    t_openOsError = 0;
    const std::int32_t code = ActivePlatform().open(name, line, &opened);
    // A failed open never hands out a handle, whatever the platform left in opened.
    if (code != kComOk) opened = 0;
    if (handle != nullptr) *handle = opened;
    // A successful open records {kComOk, 0}.
    t_lastOpenFailure = {code, code == kComOk ? 0 : t_openOsError};
    return code;
}

std::int32_t ComClose(PortHandle handle) {
    if (handle == 0) return kComIoFailed;
    return ActivePlatform().close(handle) ? kComOk : kComIoFailed;
}

std::int32_t ComSetReadTimeout(PortHandle handle, std::int32_t units) {
    if (handle == 0) return 0;
    const SerialPlatform& platform = ActivePlatform();
    std::uint32_t previousMs = 0;
    if (!platform.getReadTimeoutMs(handle, &previousMs)) return 0;
    // 5 units asks for 50 ms; zero or negative asks for 0, a read that does not wait.
    std::uint64_t wantedMs = units > 0 ? static_cast<std::uint64_t>(units) * 10u : 0u;
    if (wantedMs > kMaxTimeoutMs) wantedMs = kMaxTimeoutMs;
    if (wantedMs != previousMs && !platform.setReadTimeoutMs(handle, static_cast<std::uint32_t>(wantedMs))) {
        return 0;
    }
    // Milliseconds back to units, rounding down: 1000 ms returns 100.
    return static_cast<std::int32_t>(previousMs / 10u);
}

std::int32_t ComPurge(PortHandle handle) {
    if (handle == 0) return kComOpenFailed;
    std::uint32_t waiting = 0;
    // Nothing waiting ends at once; a failed count query still goes on to the reads.
    if (ActivePlatform().inputWaiting(handle, &waiting) && waiting == 0) return kComOk;

    // Each discard read uses the 50 ms time-out; the earlier value is kept to restore.
    const std::int32_t previous = ComSetReadTimeout(handle, kPurgeTimeoutUnits);
    std::uint8_t scratch[kPurgeChunk];
    bool lastReadFailed = false;
    const std::uint64_t started = NowMs();
    for (;;) {
        std::uint32_t got = 0;
        if (!ActivePlatform().readOnce(handle, scratch, kPurgeChunk, &got)) {
            lastReadFailed = true;
            break;
        }
        // A read that did not fill the chunk means the waiting input is used up.
        if (got < kPurgeChunk) break;
        // A line sending without pause fills every chunk, so only this ends the loop, after 500
        // ms.
        if (NowMs() - started >= kPurgeMaxMs) break;
    }
    if (previous != 0) ComSetReadTimeout(handle, previous);
    return lastReadFailed ? kComOpenFailed : kComOk;
}

std::int32_t ComWrite(PortHandle handle, const void* bytes, std::int32_t count, std::int32_t* written) {
    if (handle == 0 || count < 0 || (bytes == nullptr && count > 0)) return kComIoFailed;
    std::uint32_t done = 0;
    if (!ActivePlatform().write(handle, static_cast<const std::uint8_t*>(bytes), static_cast<std::uint32_t>(count),
                                &done)) {
        return kComIoFailed;
    }
    if (written != nullptr) *written = static_cast<std::int32_t>(done);
    // Fewer bytes taken than asked gives kComShortWrite, with *written telling how many went.
    return done == static_cast<std::uint32_t>(count) ? kComOk : kComShortWrite;
}

std::int32_t ComRead(PortHandle handle, void* buffer, std::int32_t count, std::int32_t* received) {
    // Cleared first and updated after every read.
    if (received != nullptr) *received = 0;
    if (handle == 0 || count < 0 || count > kComMaxRead || buffer == nullptr) return kComIoFailed;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::int32_t total = 0;
    do {
        // count is at most kComMaxRead, so the remainder fits the 16-bit read size.
        const auto remaining = static_cast<std::uint16_t>(count - total);
        std::uint32_t got = 0;
        if (!ActivePlatform().readOnce(handle, bytes + total, remaining, &got)) return kComIoFailed;
        if (got == 0) return kComIoFailed;  // a whole read time-out without a byte
        // Clamps a platform that reports more than asked, so total never passes count.
        if (got > remaining) got = remaining;
        total += static_cast<std::int32_t>(got);
        if (received != nullptr) *received = total;
    } while (total < count);
    return kComOk;
}

void Pause(std::uint32_t ms) { ActivePlatform().pause(ms); }

std::uint64_t NowMs() { return ActivePlatform().nowMs(); }

}  // namespace vorev
