/*
 * Simulates the serial line the driver reaches through a table of static platform functions. The
 * constructor installs that table and makes its instance the one every call goes to, and the
 * destructor removes both, so a FuzzLine must live for the whole command. Time is simulated: now_
 * moves only through Pause and ReadOnce. Each write queues the next scripted reply in input_ as
 * bytes with arrival times. Every platform call counts against kMaxPlatformCalls, so a command
 * that never ends becomes a finding, as do a foreign handle and any open or close.
 */
#include "fuzz_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "fuzz_input.h"

namespace vorev_fuzz {

ExchangeInput ReadExchangeInput(const std::uint8_t* data, std::size_t size, std::size_t header, std::size_t maxTexts) {
    ExchangeInput input;
    // Needs size >= header, or the subtraction wraps.
    input.replies = SplitTexts(data + header, size - header, maxTexts);
    if (!input.replies.empty()) {
        input.tagName = input.replies.front();
        input.replies.erase(input.replies.begin());
    }
    input.byteMs = data[3];
    input.faults.failWritesFrom = data[4] & 0x0Fu;
    input.faults.shortWrites = (data[4] & 0x10u) != 0;
    input.faults.failInputQuery = (data[4] & 0x20u) != 0;
    input.faults.failReadsFrom = data[5] * 8u;
    return input;
}

std::unique_ptr<StationContext> StationFrom(const std::uint8_t* data) {
    static_assert(sizeof(StationContext) == LUM_CONTEXT_SIZE, "context size");
    std::unique_ptr<StationContext> context(new StationContext{});
    const std::uint8_t flags = data[0];
    context->translator = TranslatorFrom(flags);
    context->loggedOn = (flags & 0x04u) != 0 ? 1 : 0;
    context->chillerOpen = (flags & 0x08u) != 0 ? 1 : 0;
    // The handle is FuzzLine::kHandle, the one CheckHandle accepts. Bit 4 gives port 0 instead.
    context->port = (flags & 0x10u) != 0 ? 0 : FuzzLine::kHandle;
    context->timeout = static_cast<std::int8_t>(data[2]);
    return context;
}

// Platform calls are valid only while a FuzzLine exists, because Active dereferences this pointer.
FuzzLine* FuzzLine::active_ = nullptr;

// The initialisation is positional, so this order has to follow the members of
// vorev::SerialPlatform.
const vorev::SerialPlatform FuzzLine::kPlatform{
    &FuzzLine::Open,         &FuzzLine::Close,    &FuzzLine::GetReadTimeoutMs,
    &FuzzLine::SetReadTimeoutMs, &FuzzLine::InputWaiting, &FuzzLine::ReadOnce,
    &FuzzLine::Write,        &FuzzLine::Pause,    &FuzzLine::Now,
};

FuzzLine::FuzzLine(std::vector<std::string> replies, std::uint32_t byteMs, LineFaults faults)
    : replies_(std::make_move_iterator(replies.begin()), std::make_move_iterator(replies.end())),
      byteMs_(byteMs),
      faults_(faults) {
    // A second FuzzLine would take over from the first, and the destructor of either one clears
    // the platform.
    active_ = this;
    vorev::UsePlatform(&kPlatform);
}

FuzzLine::~FuzzLine() {
    vorev::UsePlatform(nullptr);
    active_ = nullptr;
}

FuzzLine& FuzzLine::Active() {
    FuzzLine& line = *active_;
    // Each call counts, including Now and Pause, so a loop that only polls the clock also ends in
    // a finding.
    if (++line.calls_ > kMaxPlatformCalls) Finding("the command does not end: too many serial operations");
    return line;
}

// The driver only ever uses the handle the station holds.
void FuzzLine::CheckHandle(vorev::PortHandle handle) {
    if (handle != kHandle) Finding("serial operation on a handle the station does not hold");
}

std::int32_t FuzzLine::Open(const char*, const vorev::LineSettings&, vorev::PortHandle* handle) {
    Active();
    // The data commands never open a device.
    *handle = 0;
    Finding("a data command opened a device");
}

bool FuzzLine::Close(vorev::PortHandle) {
    Active();
    Finding("a data command closed the device");
}

bool FuzzLine::GetReadTimeoutMs(vorev::PortHandle handle, std::uint32_t* ms) {
    FuzzLine& line = Active();
    CheckHandle(handle);
    *ms = line.timeoutMs_;
    return true;
}

bool FuzzLine::SetReadTimeoutMs(vorev::PortHandle handle, std::uint32_t ms) {
    FuzzLine& line = Active();
    CheckHandle(handle);
    line.timeoutMs_ = ms;
    return true;
}

bool FuzzLine::InputWaiting(vorev::PortHandle handle, std::uint32_t* count) {
    FuzzLine& line = Active();
    CheckHandle(handle);
    if (line.faults_.failInputQuery) return false;
    *count = static_cast<std::uint32_t>(std::count_if(line.input_.begin(), line.input_.end(),
                                                      [&line](const PendingByte& p) { return p.atMs <= line.now_; }));
    return true;
}

bool FuzzLine::ReadOnce(vorev::PortHandle handle, std::uint8_t* buffer, std::uint16_t count, std::uint32_t* got) {
    FuzzLine& line = Active();
    CheckHandle(handle);
    *got = 0;
    ++line.reads_;
    // The read is counted before the check: with failReadsFrom 8, seven reads succeed.
    if (line.faults_.failReadsFrom != 0 && line.reads_ >= line.faults_.failReadsFrom) return false;
    // Bytes due after the deadline stay queued for a later read. With a time-out of 0, only bytes
    // already arrived are taken.
    const std::uint64_t deadline = line.now_ + line.timeoutMs_;
    std::uint64_t lastArrival = line.now_;
    while (*got < count && !line.input_.empty() && line.input_.front().atMs <= deadline) {
        buffer[*got] = line.input_.front().byte;
        lastArrival = std::max(lastArrival, line.input_.front().atMs);
        line.input_.pop_front();
        ++*got;
    }
    // Example: now_ 0, time-out 50, bytes due at 0, 5 and 10. A read of 2 takes two bytes and ends
    // at 5. A read of 5 takes all three and waits out the full time-out, so it ends at 50.
    line.now_ = *got == count ? lastArrival : deadline;
    return true;
}

bool FuzzLine::Write(vorev::PortHandle handle, const std::uint8_t* bytes, std::uint32_t count,
                     std::uint32_t* written) {
    FuzzLine& line = Active();
    CheckHandle(handle);
    // The telegram is recorded even when the write then fails, so checks of the written telegrams
    // see it.
    line.writes_.emplace_back(reinterpret_cast<const char*>(bytes), count);
    // A failing write queues no reply.
    if (line.faults_.failWritesFrom != 0 && line.writes_.size() >= line.faults_.failWritesFrom) return false;
    *written = line.faults_.shortWrites && count > 0 ? count - 1 : count;
    if (line.replies_.empty()) return true;
    // Bytes still on their way keep their place ahead of the reply.
    std::uint64_t at = line.now_;
    // Example: byteMs 3, now_ 0 and the last pending byte due at 6: the reply's bytes arrive at 9,
    // 12 and so on.
    if (!line.input_.empty()) at = std::max(at, line.input_.back().atMs + line.byteMs_);
    for (const char c : line.replies_.front()) {
        line.input_.push_back({at, static_cast<std::uint8_t>(c)});
        at += line.byteMs_;
    }
    line.replies_.pop_front();
    return true;
}

void FuzzLine::Pause(std::uint32_t ms) {
    // Pause and ReadOnce are the only ways simulated time passes.
    Active().now_ += ms;
}

std::uint64_t FuzzLine::Now() {
    return Active().now_;
}

void ShowRun(std::int32_t result, const std::vector<std::string>& writes) {
    // The environment is read once per process, and each \r is printed as two characters so a
    // telegram stays on one line.
    static const bool show = std::getenv("VOREV_FUZZ_SHOW") != nullptr;
    if (!show) return;
    std::fprintf(stderr, "result %d after %zu telegrams:", static_cast<int>(result), writes.size());
    for (const std::string& telegram : writes) {
        std::fputs(" \"", stderr);
        for (const char c : telegram) {
            if (c == '\r') {
                std::fputs("\\r", stderr);
            } else {
                std::fputc(c, stderr);
            }
        }
        std::fputc('"', stderr);
    }
    std::fputc('\n', stderr);
}

}  // namespace vorev_fuzz
