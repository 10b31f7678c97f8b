// The CPU-only paths of a block read: decoding the collected monitor text
// into 83 values, and tracing the 430-byte list reply into the log.
#include <algorithm>
#include <cstring>

#include "chiller/page_decode.h"
#include "harness.h"
#include "monitor_text.h"
#include "serial/telegram.h"

namespace vorev_bench {
namespace {

constexpr float kUntouched = -777.0f;
// Slots that the benchmark's monitor text fills; the others hold the
// "MONITOR UNIT" line, blank lines and the pages' prompts.
constexpr long kMinDecodedSlots = 70;

void StoreData(benchmark::State& state) {
    const MonitorText text = MakeMonitorText("list f02,s01\r");
    if (text.pointLines <= LUM_VALUES_PER_BLOCK) {
        Fail(state, "the monitor text has too few point lines");
        return;
    }
    StationContext context;
    if (!FillReceiveBuffer(text, context.rx)) {
        Fail(state, "the monitor text does not fit the receive buffer");
        return;
    }
    float values[LUM_VALUES_PER_BLOCK];
    std::fill(std::begin(values), std::end(values), kUntouched);
    vorev::StoreData(values, context.rx, sizeof context.rx);  // the uncounted first call
    const long decoded = std::count_if(std::begin(values), std::end(values), [](float v) { return v != kUntouched; });
    if (decoded < kMinDecodedSlots) {
        Fail(state, "only " + std::to_string(decoded) + " slots decoded");
        return;
    }

    ResetAllocationCounts();
    for (auto _ : state) {
        const OwnerScope driver(Owner::kDriver);
        vorev::StoreData(values, context.rx, sizeof context.rx);
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, CurrentAllocationCounts());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::strlen(context.rx)));
    state.counters["slots"] = static_cast<double>(decoded);
    state.counters["text_bytes"] = static_cast<double>(std::strlen(context.rx));
}

void TraceTelegram(benchmark::State& state) {
    const MonitorText text = MakeMonitorText("list f02,s01\r");
    const auto length = static_cast<std::int32_t>(text.listReply.size());
    vorev::TraceTelegram(vorev::kTraceReceived, text.listReply.data(), length);  // the uncounted first call
    ResetAllocationCounts();
    for (auto _ : state) {
        const OwnerScope driver(Owner::kDriver);
        vorev::TraceTelegram(vorev::kTraceReceived, text.listReply.data(), length);
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, CurrentAllocationCounts());
    state.SetBytesProcessed(state.iterations() * length);
}

BENCHMARK(StoreData);
BENCHMARK(TraceTelegram);

}  // namespace
}  // namespace vorev_bench
