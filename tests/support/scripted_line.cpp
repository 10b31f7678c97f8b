#include "support/scripted_line.h"

#include <algorithm>

namespace vorev_test {

ScriptedLine* ScriptedLine::active_ = nullptr;

const vorev::SerialPlatform ScriptedLine::kPlatform{
    &ScriptedLine::Open,         &ScriptedLine::Close,        &ScriptedLine::GetReadTimeoutMs,
    &ScriptedLine::SetReadTimeoutMs, &ScriptedLine::InputWaiting, &ScriptedLine::ReadOnce,
    &ScriptedLine::Write,        &ScriptedLine::Pause,        &ScriptedLine::Now,
};

ScriptedLine::ScriptedLine() {
    active_ = this;
    vorev::UsePlatform(&kPlatform);
}

ScriptedLine::~ScriptedLine() {
    vorev::UsePlatform(nullptr);
    active_ = nullptr;
}

void ScriptedLine::Expect(const std::string& telegram, const std::string& reply, std::uint32_t delayMs,
                          std::uint32_t byteMs) {
    script_.push_back({telegram, reply, delayMs, byteMs});
}

void ScriptedLine::Arrive(const std::string& bytes, std::uint32_t afterMs, std::uint32_t byteMs) {
    std::uint64_t at = now_ + afterMs;
    for (char c : bytes) {
        input_.push_back({at, static_cast<std::uint8_t>(c)});
        at += byteMs;
    }
    std::stable_sort(input_.begin(), input_.end(),
                     [](const PendingByte& a, const PendingByte& b) { return a.atMs < b.atMs; });
}

std::size_t ScriptedLine::WaitingBytes() const {
    return static_cast<std::size_t>(std::count_if(input_.begin(), input_.end(),
                                                  [this](const PendingByte& p) { return p.atMs <= now_; }));
}

std::int32_t ScriptedLine::Open(const char* name, const vorev::LineSettings& line, vorev::PortHandle* handle) {
    active_->opened_.push_back(name);
    active_->openedSettings_.push_back(line);
    *handle = active_->openResult == 0 ? kHandle : 0;
    if (active_->openResult == 0) active_->timeoutMs_ = 1000;
    return active_->openResult;
}

bool ScriptedLine::Close(vorev::PortHandle) {
    ++active_->closes_;
    return !active_->failClose;
}

bool ScriptedLine::GetReadTimeoutMs(vorev::PortHandle, std::uint32_t* ms) {
    if (active_->failGetTimeout) return false;
    *ms = active_->timeoutMs_;
    return true;
}

bool ScriptedLine::SetReadTimeoutMs(vorev::PortHandle, std::uint32_t ms) {
    if (active_->failSetTimeout) return false;
    active_->timeoutMs_ = ms;
    active_->timeoutsSet_.push_back(ms);
    return true;
}

bool ScriptedLine::InputWaiting(vorev::PortHandle, std::uint32_t* count) {
    if (active_->failInputQuery) return false;
    *count = static_cast<std::uint32_t>(active_->WaitingBytes());
    return true;
}

bool ScriptedLine::ReadOnce(vorev::PortHandle, std::uint8_t* buffer, std::uint16_t count, std::uint32_t* got) {
    ScriptedLine& line = *active_;
    line.readRequests_.push_back(count);
    *got = 0;
    if (line.failReads) return false;
    const std::uint64_t deadline = line.now_ + line.timeoutMs_;
    std::uint64_t lastArrival = line.now_;
    while (*got < count && !line.input_.empty() && line.input_.front().atMs <= deadline) {
        buffer[*got] = line.input_.front().byte;
        lastArrival = std::max(lastArrival, line.input_.front().atMs);
        line.input_.pop_front();
        ++*got;
    }
    line.now_ = *got == count ? lastArrival : deadline;
    return true;
}

bool ScriptedLine::Write(vorev::PortHandle, const std::uint8_t* bytes, std::uint32_t count,
                         std::uint32_t* written) {
    ScriptedLine& line = *active_;
    if (line.failWrites) return false;
    const std::string telegram(reinterpret_cast<const char*>(bytes), count);
    line.writes_.push_back(telegram);
    const std::uint32_t shortBy = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(line.writeShortBy));
    *written = count - shortBy;
    if (!line.script_.empty() && line.script_.front().telegram == telegram) {
        const Step step = line.script_.front();
        line.script_.pop_front();
        line.Arrive(step.reply, step.delayMs, step.byteMs);
    } else {
        line.unexpected_.push_back(telegram);
    }
    return true;
}

void ScriptedLine::Pause(std::uint32_t ms) {
    active_->pauses_.push_back(ms);
    active_->now_ += ms;
}

std::uint64_t ScriptedLine::Now() {
    return active_->now_;
}

}  // namespace vorev_test
