// A whole BlockRead through LumMain against a line whose replies come from
// the fuzzer. Input: a header of six option bytes, then texts (see
// fuzz_input.h): the tag name, then one reply per telegram the driver writes.
//   byte 0: bits 0-1 translator kind, bit 2 loggedOn, bit 3 chillerOpen,
//           bit 4 no device, bits 5-6 point kind (M, M, C, 0), bit 7 no values
//   byte 1: unit (signed)       byte 2: read time-out, 10 ms units (signed)
//   byte 3: ms between arriving bytes
//   byte 4: bits 0-3 the write that fails first (0: none), bit 4 short
//           writes, bit 5 waiting input cannot be counted
//   byte 5: the platform read that fails first, in eights (0: none)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "support/scripted_line.h"
#include "vorev/lum.h"

namespace {

using vorev_fuzz::Finding;

constexpr std::size_t kHeader = 6;
constexpr std::size_t kMaxTexts = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const std::uint8_t flags = data[0];
    constexpr std::int32_t kKinds[] = {LUM_MONITOR_POINT, LUM_MONITOR_POINT, LUM_CONTROL_POINT, 0};
    const std::int32_t pointKind = kKinds[(flags >> 5) & 3u];
    const bool noValues = (flags & 0x80u) != 0;

    vorev_fuzz::ExchangeInput input = vorev_fuzz::ReadExchangeInput(data, size, kHeader, kMaxTexts);
    const std::unique_ptr<char[]> tag = vorev_fuzz::TerminatedCopy(input.tagName);
    vorev_test::ScriptedLine line;
    vorev_fuzz::PrepareLine(line, input);

    const std::unique_ptr<StationContext> context = vorev_fuzz::StationFrom(data);
    const StationContext before = *context;

    vorev_fuzz::GuardedValues host;

    BlockReadParams block{};
    block.tagName = tag.get();
    block.unit = static_cast<std::int8_t>(data[1]);
    block.pointKind = pointKind;
    block.pointNumber = 1;
    block.blockSize = 83;
    block.values = noValues ? nullptr : host.values;
    const BlockReadParams blockBefore = block;
    DriverRequest request{context.get(), LUM_BLOCK_READ, 1, 0, &block};
    const std::int32_t result = LumMain(&request);
    vorev_fuzz::ShowRun(result, line.Writes());
    vorev_fuzz::CheckNoDeviceOpenedOrClosed(line);

    if (result != LUM_DONE && result != LUM_REFUSED && result != LUM_DEVICE_FAILED) Finding("result not 0, 1 or 2");
    if (std::memcmp(&block, &blockBefore, sizeof block) != 0) Finding("BlockRead wrote into its parameter block");
    if (!host.BeforeIntact() || !host.AfterIntact()) Finding("BlockRead wrote outside the 83 values");
    for (const float v : host.values) {
        if (result != LUM_DONE && v != vorev_fuzz::kUntouched) Finding("a failed BlockRead changed the host's values");
        if (std::isnan(v)) Finding("BlockRead stored NaN");
    }
    if ((pointKind == LUM_CONTROL_POINT || noValues) && (result != LUM_REFUSED || !line.Writes().empty())) {
        Finding("a control point or missing values not refused before anything was sent");
    }

    if (context->translator != before.translator || context->port != before.port ||
        context->timeout != before.timeout || context->portInUse != before.portInUse ||
        std::memcmp(&context->portSettings, &before.portSettings, sizeof before.portSettings) != 0) {
        Finding("BlockRead changed the station's kind, device or settings");
    }
    if (context->loggedOn != before.loggedOn && context->loggedOn != 1) Finding("loggedOn not 0 or 1");
    if (context->chillerOpen != before.chillerOpen && context->chillerOpen != 1) Finding("chillerOpen not 0 or 1");
    if (context->rx[LUM_RX_SIZE - 1] != '\0') Finding("the last byte of rx is not a zero byte");
    if (std::memchr(context->command, '\0', sizeof context->command) == nullptr) Finding("command not terminated");
    if (result == LUM_DONE) {
        char expected[sizeof context->command];
        std::snprintf(expected, sizeof expected, "list f02,s%02d\r", block.unit & 0x0F);
        if (std::strcmp(context->command, expected) != 0) Finding("list telegram not for the unit's low four bits");
        if (context->loggedOn != 1) Finding("a block read done without logon");
    }
    return 0;
}
