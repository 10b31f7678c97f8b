// Answering a driver from a recorded transcript (the simulator's own format,
// transcript.h): for each telegram received, the reply recorded for it, in
// the order recorded. A telegram other than the one expected next is a
// mismatch, answered as the mismatch policy says.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace translator_sim {

struct RecordedExchange {
    std::string telegram;  // what the driver sent
    std::string reply;     // what was answered (empty: nothing)
    int line = 0;          // the telegram's line in the transcript
};

enum class MismatchPolicy {
    silent,    // no answer; the recorded telegram is still expected
    next,      // the next recorded reply all the same, and on past it
    simulate,  // the answer the simulator itself gives
};

bool MismatchPolicyFromName(std::string_view name, MismatchPolicy& policy);
const char* MismatchPolicyName(MismatchPolicy policy);

struct Replay {
    std::vector<RecordedExchange> exchanges;
    std::size_t next = 0;
    MismatchPolicy policy = MismatchPolicy::silent;
};

// Bytes as EscapeBytes writes them; false on a broken escape.
bool UnescapeBytes(std::string_view text, std::string& bytes);

// On failure error holds path, line and reason.
bool ParseTranscript(std::string_view text, const std::string& path, std::vector<RecordedExchange>& exchanges,
                     std::string& error);
bool LoadTranscript(const std::string& path, std::vector<RecordedExchange>& exchanges, std::string& error);

enum class ReplayOutcome {
    matched,   // reply holds the recorded reply
    silent,    // nothing to send
    recorded,  // a mismatch answered with the next recorded reply
    simulate,  // a mismatch to be answered by the simulator
};

struct ReplayAnswer {
    ReplayOutcome outcome = ReplayOutcome::silent;
    std::string reply;
    std::string note;  // for the transcript, on a mismatch
};

ReplayAnswer AnswerFromReplay(Replay& replay, std::string_view telegram);

}  // namespace translator_sim
