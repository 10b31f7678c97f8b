// A whole SingleWrite through LumMain against a line whose replies come from
// the fuzzer. Input: a header of eleven option bytes, then texts (see
// fuzz_input.h): the tag name, then one reply per telegram the driver writes.
//   byte 0: bits 0-1 translator kind, bit 2 loggedOn, bit 3 chillerOpen,
//           bit 4 no device, bits 5-6 point kind (C, C, M, 0), bit 7 no value
//   byte 1: point number (signed)   byte 2: read time-out, 10 ms units (signed)
//   byte 3: ms between arriving bytes
//   byte 4: bits 0-3 the write that fails first (0: none), bit 4 short
//           writes, bit 5 waiting input cannot be counted
//   byte 5: the platform read that fails first, in eights (0: none)
//   byte 6: how bytes 7-10 give the value: 0 int16/100, 1 int16,
//           2 the float's bits, 3 int32/1000
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "support/scripted_line.h"
#include "vorev/lum.h"

namespace {

using vorev_fuzz::Finding;

constexpr std::size_t kHeader = 11;
constexpr std::size_t kMaxTexts = 64;
constexpr float kGuard = 12345.0f;
constexpr std::size_t kSetpointTelegramLength = 17;
constexpr std::size_t kSwitchTelegramLength = 13;

float ValueFrom(const std::uint8_t* header) {
    const std::uint8_t* bytes = header + 7;
    switch (header[6] & 3u) {
        case 0: return static_cast<float>(vorev_fuzz::Int16At(bytes)) / 100.0f;
        case 1: return static_cast<float>(vorev_fuzz::Int16At(bytes));
        case 2: {
            const std::int32_t word = vorev_fuzz::Int32At(bytes);
            float value = 0;
            std::memcpy(&value, &word, sizeof value);
            return value;
        }
        default: return static_cast<float>(vorev_fuzz::Int32At(bytes)) / 1000.0f;
    }
}

bool IsWriteTelegram(const std::string& telegram) { return telegram.compare(0, 5, "f01s0") == 0; }

// A telegram the translator accepted carries the host's value: the switch
// state, or five characters that read back as the value, cut to them.
void CheckWriteTelegram(const std::string& telegram, float value) {
    if (telegram.size() == kSwitchTelegramLength) {
        if (telegram[10] != (value != 0.0f ? '1' : '0')) Finding("switch telegram with the wrong state");
        return;
    }
    if (telegram.size() != kSetpointTelegramLength || telegram[9] != 'e' || telegram.compare(15, 2, "e\r") != 0) {
        Finding("setpoint telegram out of shape");
    }
    const std::string text = telegram.substr(10, 5);
    if (text.find_first_not_of("-.0123456789") != std::string::npos) Finding("setpoint text not a decimal number");
    const double sent = std::strtod(text.c_str(), nullptr);
    if (!(std::fabs(sent - static_cast<double>(value)) < 1.0)) Finding("setpoint text does not carry the value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const std::uint8_t flags = data[0];
    constexpr std::int32_t kKinds[] = {LUM_CONTROL_POINT, LUM_CONTROL_POINT, LUM_MONITOR_POINT, 0};
    const std::int32_t pointKind = kKinds[(flags >> 5) & 3u];
    const bool noValue = (flags & 0x80u) != 0;

    vorev_fuzz::ExchangeInput input = vorev_fuzz::ReadExchangeInput(data, size, kHeader, kMaxTexts);
    const std::unique_ptr<char[]> tag = vorev_fuzz::TerminatedCopy(input.tagName);
    vorev_test::ScriptedLine line;
    vorev_fuzz::PrepareLine(line, input);

    const std::unique_ptr<StationContext> context = vorev_fuzz::StationFrom(data);
    const StationContext before = *context;

    // The value to write, with guards on both sides.
    const float value = ValueFrom(data);
    float host[3] = {kGuard, value, kGuard};

    SingleWriteParams block{};
    block.tagName = tag.get();
    block.pointKind = pointKind;
    block.pointNumber = static_cast<std::int8_t>(data[1]);
    block.values = noValue ? nullptr : &host[1];
    const SingleWriteParams blockBefore = block;
    DriverRequest request{context.get(), LUM_SINGLE_WRITE, 1, 0, &block};
    const std::int32_t result = LumMain(&request);
    vorev_fuzz::ShowRun(result, line.Writes());
    vorev_fuzz::CheckNoDeviceOpenedOrClosed(line);

    if (result != LUM_DONE && result != LUM_REFUSED) Finding("result not 0 or 1");
    if (std::memcmp(&block, &blockBefore, sizeof block) != 0) Finding("SingleWrite wrote into its parameter block");
    if (host[0] != kGuard || host[2] != kGuard || std::memcmp(&host[1], &value, sizeof value) != 0) {
        Finding("SingleWrite wrote into the host's value or around it");
    }
    const bool refusedUpFront = pointKind == LUM_MONITOR_POINT || noValue || !std::isfinite(value) ||
                                (before.translator != 0 && before.translator != 1);
    if (refusedUpFront && (result != LUM_REFUSED || !line.Writes().empty())) {
        Finding("a write that cannot be made was not refused before anything was sent");
    }

    if (context->translator != before.translator || context->port != before.port ||
        context->timeout != before.timeout || context->portInUse != before.portInUse ||
        std::memcmp(&context->portSettings, &before.portSettings, sizeof before.portSettings) != 0 ||
        std::memcmp(context->command, before.command, sizeof before.command) != 0) {
        Finding("SingleWrite changed the station's kind, device, settings or list telegram");
    }
    if (context->loggedOn != before.loggedOn && context->loggedOn != 1) Finding("loggedOn not 0 or 1");
    if (context->chillerOpen != 0 && context->chillerOpen != 1) Finding("chillerOpen not 0 or 1");
    if (context->rx[LUM_RX_SIZE - 1] != '\0') Finding("the last byte of rx is not a zero byte");

    for (const std::string& telegram : line.Writes()) {
        if (IsWriteTelegram(telegram)) CheckWriteTelegram(telegram, value);
    }
    if (result == LUM_DONE) {
        if (context->loggedOn != 1) Finding("a write done without logon");
        bool written = false;
        for (const std::string& telegram : line.Writes()) written = written || IsWriteTelegram(telegram);
        if (!written) Finding("a write done without a write telegram");
    }
    return 0;
}
