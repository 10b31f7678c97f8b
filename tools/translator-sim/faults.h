// Faults injected on purpose, chosen per telegram kind on the command line:
//   KIND:FAULT[:ARG][:once|:times=N|:after=N|:every=N|:p=P]
// The translator's state changes as usual; a fault only changes what goes on
// the line (hang-up also drops the logon, as a real hang-up would).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "random.h"
#include "telegram.h"

namespace translator_sim {

enum class FaultType {
    silent,          // no reply at all
    shortReply,      // ARG bytes fewer (default 1)
    wrongLetter,     // first byte replaced by another letter
    zeroByte,        // a zero byte at offset ARG (default: the middle) instead of the byte there
    extraBytes,      // ARG bytes (default 8) of "+" after the reply
    delay,           // wait ARG ms (default 1000) before the reply
    gap,             // wait ARG ms (default 50) between the bytes of the reply
    babble,          // after the reply, keep sending "~" until the next telegram or ARG ms (default 10000)
    hangup,          // instead of replying, drop the line; ARG "reopen" opens it again, otherwise exit
    noise,           // ARG bytes (default 40) of "~" before the reply
    carriageReturn,  // a carriage return at offset ARG (default: the middle) instead of the byte there
    split,           // the reply in two halves, ARG ms (default 1000) between them
};

struct FaultRule {
    std::string text;  // as given, for the transcript
    bool anyKind = false;
    TelegramKind kind = TelegramKind::unknown;
    FaultType type = FaultType::silent;
    long arg = -1;             // -1: the fault's default
    bool reopen = false;       // hangup:reopen
    long after = 0;            // matching telegrams let through first
    long times = -1;           // how often it fires; -1: every time
    long every = 0;            // fires on every Nth matching telegram only; 0: on each
    double probability = 1.0;  // chance of firing on a telegram it would fire on
    Random random;             // the draws for probability (SeedFaultRules)
    long seen = 0;
    long fired = 0;
};

// Parses one rule; on failure error says why.
bool ParseFaultRule(std::string_view text, FaultRule& rule, std::string& error);

// Gives each rule its own sequence of draws from the run's seed, so that
// what one rule draws never shifts another's.
void SeedFaultRules(std::vector<FaultRule>& rules, std::uint64_t seed);

enum class Hangup { none, exit, reopen };

// What to put on the line for one telegram.
struct ReplyPlan {
    std::string bytes;
    long delayMs = 0;
    long gapMs = 0;
    long babbleMs = 0;  // 0: the line falls quiet after the reply
    long splitMs = 0;   // a pause this long after the first half of the bytes
    Hangup hangup = Hangup::none;
    std::vector<std::string> applied;  // the rules that fired
};

inline constexpr char extraByte = '+';
inline constexpr char babbleByte = '~';
inline constexpr char noiseByte = '~';

// Applies every rule that matches the telegram's kind, in the order given,
// and counts the match in each rule.
ReplyPlan PlanReply(std::vector<FaultRule>& rules, TelegramKind kind, std::string reply);

}  // namespace translator_sim
