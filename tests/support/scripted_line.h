// A virtual serial line for unit tests, fuzz targets and CPU benchmarks:
// replies arrive at chosen times on a virtual clock, and pauses and read
// time-outs advance that clock instead of waiting. The driver's writes are
// either checked against a script (Expect) or each answered with the next of
// a list of replies (AnswerEachWrite), whatever it wrote. Constructing one
// installs it in place of the native serial platform; destroying it restores
// the native one. One at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "serial/serial_platform.h"

namespace vorev_test {

class ScriptedLine {
  public:
    static constexpr vorev::PortHandle kHandle = 0x51;
    // A command that makes more platform calls than this does not end.
    static constexpr std::uint64_t kMaxPlatformCalls = 2000000;

    ScriptedLine();
    ~ScriptedLine();
    ScriptedLine(const ScriptedLine&) = delete;
    ScriptedLine& operator=(const ScriptedLine&) = delete;

    // The driver must write `telegram` next; `reply` then arrives `delayMs`
    // later, one byte every `byteMs` (0: all at once).
    void Expect(const std::string& telegram, const std::string& reply = "", std::uint32_t delayMs = 0,
                std::uint32_t byteMs = 0);
    // Bytes arriving on the line `afterMs` from now, one every `byteMs`.
    void Arrive(const std::string& bytes, std::uint32_t afterMs = 0, std::uint32_t byteMs = 0);
    // Each write the script does not expect is answered with the next of
    // `replies`, one byte every `byteMs`, behind the bytes still on their way.
    void AnswerEachWrite(const std::vector<std::string>& replies, std::uint32_t byteMs);

    // What the driver did. Writes holds failed writes too.
    const std::vector<std::string>& Writes() const { return writes_; }
    const std::vector<std::uint32_t>& Pauses() const { return pauses_; }
    const std::vector<std::uint32_t>& TimeoutsSetMs() const { return timeoutsSet_; }
    const std::vector<std::uint16_t>& ReadRequests() const { return readRequests_; }
    const std::vector<std::string>& Opened() const { return opened_; }
    const std::vector<vorev::LineSettings>& OpenedSettings() const { return openedSettings_; }
    int Closes() const { return closes_; }
    // Writes that neither the script nor an answer expected, and
    // expectations never met.
    const std::vector<std::string>& Unexpected() const { return unexpected_; }
    std::size_t PendingExpectations() const { return script_.size(); }

    std::uint64_t NowMs() const { return now_; }
    void AdvanceMs(std::uint32_t ms) { now_ += ms; }
    std::uint32_t ReadTimeoutMs() const { return timeoutMs_; }
    std::size_t WaitingBytes() const;

    // Failures to inject. failReads and failWrites fail every read or write
    // from the moment they are set; failReadsFrom and failWritesFrom (0:
    // none) the n-th platform read or write attempt and every later one,
    // counted from the line's start, for a plan fixed before the command.
    std::int32_t openResult = 0;
    bool failGetTimeout = false;
    bool failSetTimeout = false;
    bool failInputQuery = false;
    bool failReads = false;
    bool failWrites = false;
    bool failClose = false;
    std::uint32_t failReadsFrom = 0;
    std::uint32_t failWritesFrom = 0;
    std::int32_t writeShortBy = 0;

    // When set (fuzzing), called with what went wrong, and not expected to
    // return, when the driver names a handle other than kHandle or makes more
    // than kMaxPlatformCalls platform calls.
    void (*misuse)(const char* what) = nullptr;

  private:
    struct Step {
        std::string telegram;
        std::string reply;
        std::uint32_t delayMs;
        std::uint32_t byteMs;
    };
    struct PendingByte {
        std::uint64_t atMs;
        std::uint8_t byte;
    };

    static ScriptedLine* active_;
    static const vorev::SerialPlatform kPlatform;

    // The installed line, after counting the call and checking the handle.
    static ScriptedLine& Active();
    static ScriptedLine& Active(vorev::PortHandle handle);

    static std::int32_t Open(const char* name, const vorev::LineSettings& line, vorev::PortHandle* handle);
    static bool Close(vorev::PortHandle handle);
    static bool GetReadTimeoutMs(vorev::PortHandle handle, std::uint32_t* ms);
    static bool SetReadTimeoutMs(vorev::PortHandle handle, std::uint32_t ms);
    static bool InputWaiting(vorev::PortHandle handle, std::uint32_t* count);
    static bool ReadOnce(vorev::PortHandle handle, std::uint8_t* buffer, std::uint16_t count, std::uint32_t* got);
    static bool Write(vorev::PortHandle handle, const std::uint8_t* bytes, std::uint32_t count, std::uint32_t* written);
    static void Pause(std::uint32_t ms);
    static std::uint64_t Now();

    std::deque<Step> script_;
    std::deque<std::string> answers_;
    std::uint32_t answerByteMs_ = 0;
    std::deque<PendingByte> input_;
    std::vector<std::string> writes_;
    std::vector<std::string> unexpected_;
    std::vector<std::uint32_t> pauses_;
    std::vector<std::uint32_t> timeoutsSet_;
    std::vector<std::uint16_t> readRequests_;
    std::vector<std::string> opened_;
    std::vector<vorev::LineSettings> openedSettings_;
    int closes_ = 0;
    std::uint64_t calls_ = 0;
    std::uint64_t now_ = 0;
    std::uint32_t timeoutMs_ = 1000;
};

}  // namespace vorev_test
