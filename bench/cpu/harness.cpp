/*
 * Routes every call the driver makes into the scripted line through wrappers that run it as
 * Owner::kLine, counts the host's err as Owner::kHost through the test host's log bracket, and
 * records failures for the exit code. BenchLine swaps the wrapper table in over the scripted
 * line's platform and back again, so the wrappers run only while a BenchLine lives and g_scripted
 * is set.
 */
#include "harness.h"

#include <deque>

#include "serial/serial_platform.h"
#include "support/host_log.h"

namespace vorev_bench {
namespace {

// The owner err interrupted, to go back to as it returns; err does not nest.
thread_local Owner t_beforeErr = Owner::kNone;

// The bracket calls this with true before err runs and with false after it; one thread-local for
// the previous owner is enough because err does not nest.
void CountErrAsHost(bool entering) {
    if (entering) {
        t_beforeErr = SwapOwner(Owner::kHost);
    } else {
        SwapOwner(t_beforeErr);
    }
}

// The scripted line's platform, as it installed it.
const vorev::SerialPlatform* g_scripted = nullptr;

bool g_failed = false;
// Google Benchmark may keep the message's pointer: the texts live to the end.
std::deque<std::string> g_messages;

std::int32_t Open(const char* name, const vorev::LineSettings& line, vorev::PortHandle* handle) {
    // The scope puts back the owner that was set before, kDriver when the call came through
    // CallDriver, once the scripted line returns.
    const OwnerScope scope(Owner::kLine);
    return g_scripted->open(name, line, handle);
}

bool Close(vorev::PortHandle handle) {
    const OwnerScope scope(Owner::kLine);
    return g_scripted->close(handle);
}

bool GetReadTimeoutMs(vorev::PortHandle handle, std::uint32_t* ms) {
    const OwnerScope scope(Owner::kLine);
    return g_scripted->getReadTimeoutMs(handle, ms);
}

bool SetReadTimeoutMs(vorev::PortHandle handle, std::uint32_t ms) {
    const OwnerScope scope(Owner::kLine);
    return g_scripted->setReadTimeoutMs(handle, ms);
}

bool InputWaiting(vorev::PortHandle handle, std::uint32_t* count) {
    const OwnerScope scope(Owner::kLine);
    return g_scripted->inputWaiting(handle, count);
}

bool ReadOnce(vorev::PortHandle handle, std::uint8_t* buffer, std::uint16_t count, std::uint32_t* got) {
    const OwnerScope scope(Owner::kLine);
    return g_scripted->readOnce(handle, buffer, count, got);
}

bool Write(vorev::PortHandle handle, const std::uint8_t* bytes, std::uint32_t count, std::uint32_t* written) {
    const OwnerScope scope(Owner::kLine);
    return g_scripted->write(handle, bytes, count, written);
}

void Pause(std::uint32_t ms) {
    const OwnerScope scope(Owner::kLine);
    g_scripted->pause(ms);
}

std::uint64_t Now() {
    const OwnerScope scope(Owner::kLine);
    return g_scripted->nowMs();
}

// Initialized in the member order of vorev::SerialPlatform; each entry forwards to the same member
// of g_scripted.
constexpr vorev::SerialPlatform kOwnedLine{
    &Open, &Close, &GetReadTimeoutMs, &SetReadTimeoutMs, &InputWaiting, &ReadOnce, &Write, &Pause, &Now};

}  // namespace

void UseHostLog() {
    vorev_test::KeepLog(vorev_test::LogKeeping::kCountOnly);
    vorev_test::BracketCalls(&CountErrAsHost);
}

// line_ is already constructed when this body runs, so the active platform is the one the scripted
// line installed; it is kept in g_scripted and the wrappers take its place.
BenchLine::BenchLine() {
    g_scripted = &vorev::ActivePlatform();
    vorev::UsePlatform(&kOwnedLine);
}

// This body runs before line_ is destroyed, so the scripted platform is active again by the time
// line_ removes itself.
BenchLine::~BenchLine() {
    // The scripted line puts the native platform back when it goes.
    vorev::UsePlatform(g_scripted);
    g_scripted = nullptr;
}

void Fail(benchmark::State& state, const std::string& message) {
    g_failed = true;
    g_messages.push_back(message);
    state.SkipWithError(g_messages.back().c_str());
}

void ReportAllocations(benchmark::State& state, const AllocationCounts& counts) {
    if (state.error_occurred()) return;
    const auto perRequest = [](std::uint64_t count) {
        return benchmark::Counter(static_cast<double>(count), benchmark::Counter::kAvgIterations);
    };
    state.counters["allocs"] = perRequest(counts.driver);
    state.counters["line_allocs"] = perRequest(counts.line);
    state.counters["host_allocs"] = perRequest(counts.host);
    // Any driver allocation in the timed loop fails the benchmark, after its counters have been
    // set.
    if (counts.driver > 0) {
        Fail(state, "the driver made " + std::to_string(counts.driver) + " heap allocations in " +
                        std::to_string(state.iterations()) +
                        " requests; break in vorev_bench::DriverAllocated to see where");
    }
}

bool AnyBenchmarkFailed() { return g_failed; }

}  // namespace vorev_bench
