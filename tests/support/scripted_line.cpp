/*
 * Implements the virtual line. A static function table routes each platform call through active_
 * to the one installed ScriptedLine, counting calls and checking the handle. A write takes the
 * next expected step or the next queued answer and schedules its bytes into a time-ordered input
 * queue. A read takes the bytes due within the read time-out and moves the clock to the last
 * arrival or to the deadline. Pause only adds to the clock, so nothing ever waits in real time.
 */
#include "support/scripted_line.h"

#include <algorithm>

namespace vorev_test {

// Active dereferences this, so platform calls are valid only while a line exists.
ScriptedLine* ScriptedLine::active_ = nullptr;

const vorev::SerialPlatform ScriptedLine::kPlatform{
    &ScriptedLine::Open,
    &ScriptedLine::Close,
    &ScriptedLine::GetReadTimeoutMs,
    &ScriptedLine::SetReadTimeoutMs,
    &ScriptedLine::InputWaiting,
    &ScriptedLine::ReadOnce,
    &ScriptedLine::Write,
    &ScriptedLine::Pause,
    &ScriptedLine::Now,
};

ScriptedLine::ScriptedLine() {
    active_ = this;
    // active_ is set before the table is installed, so the first routed call already finds this
    // line.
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
    // For example, Arrive("ab", 10, 2) at now 5 puts 'a' at 15 and 'b' at 17.
    std::uint64_t at = now_ + afterMs;
    // Bytes that come after everything on its way only need appending; the
    // fuzz targets' replies always do, and they run millions of times.
    const bool inOrder = input_.empty() || input_.back().atMs <= at;
    for (char c : bytes) {
        input_.push_back({at, static_cast<std::uint8_t>(c)});
        at += byteMs;
    }
    if (inOrder) return;
    // A stable sort keeps bytes with equal times in the order they were added, so a reply sent
    // with byteMs 0 stays in sequence.
    std::stable_sort(input_.begin(), input_.end(),
                     [](const PendingByte& a, const PendingByte& b) { return a.atMs < b.atMs; });
}

void ScriptedLine::AnswerEachWrite(const std::vector<std::string>& replies, std::uint32_t byteMs) {
    answers_.insert(answers_.end(), replies.begin(), replies.end());
    // The rate is overwritten, so the last call's byteMs applies to every answer still queued.
    answerByteMs_ = byteMs;
}

std::size_t ScriptedLine::WaitingBytes() const {
    return static_cast<std::size_t>(
        std::count_if(input_.begin(), input_.end(), [this](const PendingByte& p) { return p.atMs <= now_; }));
}

ScriptedLine& ScriptedLine::Active() {
    ScriptedLine& line = *active_;
    // calls_ counts every platform call over the line's life. Past 2000000, misuse is called on
    // each further call; with no misuse set, nothing happens.
    if (++line.calls_ > kMaxPlatformCalls && line.misuse != nullptr) {
        line.misuse("the command does not end: too many serial operations");
    }
    return line;
}

// The driver only ever uses the handle the station holds.
ScriptedLine& ScriptedLine::Active(vorev::PortHandle handle) {
    ScriptedLine& line = Active();
    if (handle != kHandle && line.misuse != nullptr)
        line.misuse("serial operation on a handle the station does not hold");
    return line;
}

std::int32_t ScriptedLine::Open(const char* name, const vorev::LineSettings& settings, vorev::PortHandle* handle) {
    ScriptedLine& line = Active();
    line.opened_.push_back(name);
    line.openedSettings_.push_back(settings);
    *handle = line.openResult == 0 ? kHandle : 0;
    // A successful open resets the read time-out to 1000 ms; a failed open hands back handle 0.
    if (line.openResult == 0) line.timeoutMs_ = 1000;
    return line.openResult;
}

bool ScriptedLine::Close(vorev::PortHandle handle) {
    ScriptedLine& line = Active(handle);
    ++line.closes_;
    return !line.failClose;
}

bool ScriptedLine::GetReadTimeoutMs(vorev::PortHandle handle, std::uint32_t* ms) {
    ScriptedLine& line = Active(handle);
    if (line.failGetTimeout) return false;
    *ms = line.timeoutMs_;
    return true;
}

bool ScriptedLine::SetReadTimeoutMs(vorev::PortHandle handle, std::uint32_t ms) {
    ScriptedLine& line = Active(handle);
    if (line.failSetTimeout) return false;
    line.timeoutMs_ = ms;
    line.timeoutsSet_.push_back(ms);
    return true;
}

bool ScriptedLine::InputWaiting(vorev::PortHandle handle, std::uint32_t* count) {
    ScriptedLine& line = Active(handle);
    if (line.failInputQuery) return false;
    *count = static_cast<std::uint32_t>(line.WaitingBytes());
    return true;
}

bool ScriptedLine::ReadOnce(vorev::PortHandle handle, std::uint8_t* buffer, std::uint16_t count, std::uint32_t* got) {
    ScriptedLine& line = Active(handle);
    line.readRequests_.push_back(count);
    *got = 0;
    // The request is recorded first, and failReadsFrom counts it. With failReadsFrom 3, the third
    // read and every later one fail.
    if (line.failReads || (line.failReadsFrom != 0 && line.readRequests_.size() >= line.failReadsFrom)) return false;
    const std::uint64_t deadline = line.now_ + line.timeoutMs_;
    std::uint64_t lastArrival = line.now_;
    while (*got < count && !line.input_.empty() && line.input_.front().atMs <= deadline) {
        buffer[*got] = line.input_.front().byte;
        lastArrival = std::max(lastArrival, line.input_.front().atMs);
        line.input_.pop_front();
        ++*got;
    }
    // When the read is filled, the clock moves to the last byte's arrival, or stays put if every
    // byte was already there. When it is short, the clock moves to the deadline, as if the read
    // waited out its time-out: in the test, 10 + 1000 = 1010.
    line.now_ = *got == count ? lastArrival : deadline;
    return true;
}

bool ScriptedLine::Write(vorev::PortHandle handle, const std::uint8_t* bytes, std::uint32_t count,
                         std::uint32_t* written) {
    ScriptedLine& line = Active(handle);
    const std::string telegram(reinterpret_cast<const char*>(bytes), count);
    line.writes_.push_back(telegram);
    if (line.failWrites || (line.failWritesFrom != 0 && line.writes_.size() >= line.failWritesFrom)) return false;
    // The shortfall is capped at count, so written cannot wrap below zero; the whole telegram is
    // still matched and answered.
    const std::uint32_t shortBy = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(line.writeShortBy));
    *written = count - shortBy;
    // Only the front step is compared; a telegram that matches a later step does not consume that
    // step.
    if (!line.script_.empty() && line.script_.front().telegram == telegram) {
        const Step step = line.script_.front();
        line.script_.pop_front();
        line.Arrive(step.reply, step.delayMs, step.byteMs);
    } else if (!line.answers_.empty()) {
        std::uint64_t at = line.now_;
        // An answer starts one byte interval after the last byte on its way. In the test, "ok\r"
        // ends at 0, so "first" takes 2, 4, 6, 8, 10 and "second" starts at 12.
        if (!line.input_.empty()) at = std::max(at, line.input_.back().atMs + line.answerByteMs_);
        line.Arrive(line.answers_.front(), static_cast<std::uint32_t>(at - line.now_), line.answerByteMs_);
        line.answers_.pop_front();
    } else {
        // Failed writes return before this point, so they appear in writes_ but are never matched,
        // answered or listed as unexpected.
        line.unexpected_.push_back(telegram);
    }
    return true;
}

void ScriptedLine::Pause(std::uint32_t ms) {
    ScriptedLine& line = Active();
    line.pauses_.push_back(ms);
    // Only the virtual clock advances; bytes whose time has come become visible to InputWaiting
    // and the reads.
    line.now_ += ms;
}

std::uint64_t ScriptedLine::Now() { return Active().now_; }

}  // namespace vorev_test
