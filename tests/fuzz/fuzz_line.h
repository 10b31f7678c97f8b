// A serial line for the fuzz targets: after each telegram the driver writes,
// the next of the fuzzer's replies arrives, one byte every `byteMs` ms on a
// virtual clock. Pauses and read time-outs advance that clock instead of
// waiting. Constructing one installs it in place of the native serial
// platform; destroying it restores the native one. One at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "serial/serial_platform.h"
#include "vorev/lum.h"

namespace vorev_fuzz {

struct LineFaults {
    std::uint32_t failWritesFrom = 0;  // the n-th write and all later ones fail; 0: none
    std::uint32_t failReadsFrom = 0;   // the n-th platform read and all later ones fail; 0: none
    bool shortWrites = false;          // every write puts one byte less on the line
    bool failInputQuery = false;       // the count of waiting bytes cannot be read
};

class FuzzLine {
public:
    static constexpr vorev::PortHandle kHandle = 0x51;
    // A command that makes more platform calls than this does not end.
    static constexpr std::uint64_t kMaxPlatformCalls = 2000000;

    FuzzLine(std::vector<std::string> replies, std::uint32_t byteMs, LineFaults faults);
    ~FuzzLine();
    FuzzLine(const FuzzLine&) = delete;
    FuzzLine& operator=(const FuzzLine&) = delete;

    // The telegrams the driver wrote, including failed writes.
    const std::vector<std::string>& Writes() const { return writes_; }
    std::uint64_t NowMs() const { return now_; }

private:
    struct PendingByte {
        std::uint64_t atMs;
        std::uint8_t byte;
    };

    static FuzzLine* active_;
    static const vorev::SerialPlatform kPlatform;

    static FuzzLine& Active();
    static std::int32_t Open(const char* name, const vorev::LineSettings& line, vorev::PortHandle* handle);
    static bool Close(vorev::PortHandle handle);
    static bool GetReadTimeoutMs(vorev::PortHandle handle, std::uint32_t* ms);
    static bool SetReadTimeoutMs(vorev::PortHandle handle, std::uint32_t ms);
    static bool InputWaiting(vorev::PortHandle handle, std::uint32_t* count);
    static bool ReadOnce(vorev::PortHandle handle, std::uint8_t* buffer, std::uint16_t count, std::uint32_t* got);
    static bool Write(vorev::PortHandle handle, const std::uint8_t* bytes, std::uint32_t count,
                      std::uint32_t* written);
    static void Pause(std::uint32_t ms);
    static std::uint64_t Now();

    static void CheckHandle(vorev::PortHandle handle);

    std::deque<std::string> replies_;
    std::deque<PendingByte> input_;
    std::vector<std::string> writes_;
    std::uint32_t byteMs_;
    LineFaults faults_;
    std::uint32_t reads_ = 0;
    std::uint64_t calls_ = 0;
    std::uint64_t now_ = 0;
    std::uint32_t timeoutMs_ = 1000;
};

// What a request fuzzer's input gives the line and the request alike: from
// its header the pace (byte 3, ms per byte) and the line's faults (bytes 4
// and 5); after the header the tag name, then the replies, split as
// SplitTexts splits texts (at most `maxTexts` in all).
struct ExchangeInput {
    std::string tagName;
    std::vector<std::string> replies;
    std::uint32_t byteMs = 0;
    LineFaults faults;
};
// `size` is at least `header`, and `header` at least 6.
ExchangeInput ReadExchangeInput(const std::uint8_t* data, std::size_t size, std::size_t header, std::size_t maxTexts);

// A station context as the host allocates it (exactly LUM_CONTEXT_SIZE
// bytes), from the header's flags (byte 0: translator kind in bits 0-1,
// logged on 0x04, link open 0x08, no device 0x10) and read time-out (byte 2).
std::unique_ptr<StationContext> StationFrom(const std::uint8_t* data);

// With VOREV_FUZZ_SHOW set in the environment, prints a command's result and
// the telegrams it wrote: for looking at what one input does.
void ShowRun(std::int32_t result, const std::vector<std::string>& writes);

}  // namespace vorev_fuzz
