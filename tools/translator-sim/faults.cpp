/*
 * Parses fault rules written as KIND:FAULT[:ARG][:trigger...] and applies them to the simulator's
 * replies. Each rule keeps its own counters and random state between calls, so PlanReply changes
 * the rules it is given. SeedFaultRules gives each rule a generator from the seed and the rule's
 * index. PlanReply runs, in list order, every rule matching the telegram kind; each rule that
 * fires edits the same ReplyPlan, its bytes or its timing fields, and adds its source text to
 * applied.
 */
#include "faults.h"

#include <cerrno>
#include <cstdlib>

namespace translator_sim {
namespace {

struct FaultName {
    FaultType type;
    const char* name;
    long defaultArg;
};

// Each fault's name and default argument; a default of -1 makes zero and cr act on the middle byte
// of the reply.
constexpr FaultName faultNames[] = {
    {FaultType::silent, "silent", 0},  {FaultType::shortReply, "short", 1},   {FaultType::wrongLetter, "letter", 0},
    {FaultType::zeroByte, "zero", -1}, {FaultType::extraBytes, "extra", 8},   {FaultType::delay, "delay", 1000},
    {FaultType::gap, "gap", 50},       {FaultType::babble, "babble", 10000},  {FaultType::hangup, "hangup", 0},
    {FaultType::noise, "noise", 40},   {FaultType::carriageReturn, "cr", -1}, {FaultType::split, "split", 1000},
};

// Bounds every fault argument: an hour of delay, a megabyte of bytes.
constexpr long maxArg = 3600000;

// Empty fields are kept: "a::b" gives "a", "" and "b", and an empty field later fails as a count.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        fields.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

// Digits only, so a parsed argument is never negative; the -1 defaults can come only from the
// table.
bool ParseCount(std::string_view text, long& value) {
    const std::string digits(text);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    value = std::strtol(digits.c_str(), nullptr, 10);
    return errno == 0 && value <= maxArg;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A probability: a decimal number above 0 and at most 1 ("0.1", "1", ".25").
bool ParseProbability(std::string_view text, double& value) {
    const std::string digits(text);
    if (digits.empty() || digits.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    value = std::strtod(digits.c_str(), &end);
    return end == digits.c_str() + digits.size() && value > 0.0 && value <= 1.0;
}

// none means the field is not a trigger and may be the fault's argument.
enum class TriggerField { none, taken, bad };

// The fields that say when a rule fires: once, times=N, after=N, every=N, p=P.
TriggerField ParseTrigger(std::string_view field, FaultRule& rule, std::string& error) {
    // Fields apply in order, so a later times=N overrides once.
    if (field == "once") {
        rule.times = 1;
        return TriggerField::taken;
    }
    long* count = nullptr;
    if (StartsWith(field, "times=")) count = &rule.times;
    if (StartsWith(field, "after=")) count = &rule.after;
    if (StartsWith(field, "every=")) count = &rule.every;
    if (count != nullptr) {
        // All three prefixes are six characters long; every=0 is refused because RuleFires divides
        // by it.
        if (!ParseCount(field.substr(6), *count) || (count == &rule.every && *count == 0)) {
            error = "bad count in '" + std::string(field) + "'";
            return TriggerField::bad;
        }
        return TriggerField::taken;
    }
    if (StartsWith(field, "p=")) {
        if (!ParseProbability(field.substr(2), rule.probability)) {
            error = "bad probability in '" + std::string(field) + "' (above 0, at most 1: p=0.1)";
            return TriggerField::bad;
        }
        return TriggerField::taken;
    }
    return TriggerField::none;
}

// Counts a matching telegram and decides whether the rule fires on it.
bool RuleFires(FaultRule& rule) {
    // seen counts every matching telegram, fired or not. With after=2 and every=3 the rule fires
    // on the 5th, 8th, 11th and later telegrams; a negative times sets no limit.
    ++rule.seen;
    if (rule.seen <= rule.after) return false;
    if (rule.every > 0 && (rule.seen - rule.after) % rule.every != 0) return false;
    if (rule.times >= 0 && rule.fired >= rule.times) return false;
    // A random number is drawn only for telegrams that passed the other checks, so those alone
    // advance the rule's generator.
    if (rule.probability < 1.0 && NextUnit(rule.random) >= rule.probability) return false;
    ++rule.fired;
    return true;
}

// A negative arg means none was given, and the table's default for the fault is used.
long ArgOr(const FaultRule& rule) {
    if (rule.arg >= 0) return rule.arg;
    for (const FaultName& entry : faultNames) {
        if (entry.type == rule.type) return entry.defaultArg;
    }
    return 0;
}

void Apply(const FaultRule& rule, ReplyPlan& plan) {
    const long arg = ArgOr(rule);
    std::string& bytes = plan.bytes;
    switch (rule.type) {
        case FaultType::silent: bytes.clear(); break;
        case FaultType::shortReply:
            // Drops arg bytes from the end, leaving nothing when arg is at least the reply's
            // length.
            bytes.resize(bytes.size() > static_cast<std::size_t>(arg) ? bytes.size() - static_cast<std::size_t>(arg)
                                                                      : 0);
            break;
        case FaultType::wrongLetter:
            // 'X' becomes 'Y' and anything else becomes 'X', so the first byte always changes.
            if (!bytes.empty()) bytes[0] = bytes[0] == 'X' ? 'Y' : 'X';
            break;
        case FaultType::zeroByte:
            if (!bytes.empty()) {
                // With the default the middle byte is used: a 9-byte reply gets index 4. An index
                // past the end leaves the reply as it is.
                const std::size_t at = arg < 0 ? bytes.size() / 2 : static_cast<std::size_t>(arg);
                if (at < bytes.size()) bytes[at] = '\0';
            }
            break;
        case FaultType::extraBytes: bytes.append(static_cast<std::size_t>(arg), extraByte); break;
        // delay adds up over rules that fire, whereas gap, babble and split are overwritten, so
        // the last of those to fire wins.
        case FaultType::delay: plan.delayMs += arg; break;
        case FaultType::gap: plan.gapMs = arg; break;
        case FaultType::babble: plan.babbleMs = arg; break;
        case FaultType::noise: bytes.insert(0, static_cast<std::size_t>(arg), noiseByte); break;
        case FaultType::carriageReturn:
            if (!bytes.empty()) {
                const std::size_t at = arg < 0 ? bytes.size() / 2 : static_cast<std::size_t>(arg);
                if (at < bytes.size()) bytes[at] = '\r';
            }
            break;
        case FaultType::split: plan.splitMs = arg; break;
        case FaultType::hangup:
            bytes.clear();
            plan.hangup = rule.reopen ? Hangup::reopen : Hangup::exit;
            break;
    }
}

}  // namespace

bool ParseFaultRule(std::string_view text, FaultRule& rule, std::string& error) {
    // Reset first so a failed parse leaves no fields of an earlier rule; text is kept for the
    // applied list.
    rule = FaultRule{};
    rule.text = std::string(text);
    const std::vector<std::string_view> fields = Split(text, ':');
    if (fields.size() < 2) {
        error = "a fault is KIND:FAULT[:ARG][:once|:times=N|:after=N|:every=N|:p=P]";
        return false;
    }
    if (fields[0] == "any") {
        rule.anyKind = true;
    } else if (!TelegramKindFromName(fields[0], rule.kind)) {
        error = "unknown telegram kind '" + std::string(fields[0]) + "'";
        return false;
    }
    bool typeFound = false;
    // Fault names are distinct, so at most one entry matches even without a break.
    for (const FaultName& entry : faultNames) {
        if (fields[1] == entry.name) {
            rule.type = entry.type;
            typeFound = true;
        }
    }
    if (!typeFound) {
        error = "unknown fault '" + std::string(fields[1]) + "'";
        return false;
    }
    bool argSeen = false;
    // Triggers may stand anywhere after the fault. The first other field is the argument, and any
    // further one is an error; silent and letter take none. For example, "any:short:3:once" gives
    // arg 3 and times 1.
    for (std::size_t i = 2; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        const TriggerField trigger = ParseTrigger(field, rule, error);
        if (trigger == TriggerField::bad) return false;
        if (trigger == TriggerField::taken) continue;
        // hangup's argument is a word, not a number.
        if (!argSeen && rule.type == FaultType::hangup) {
            if (field != "reopen" && field != "exit") {
                error = "hangup takes 'exit' or 'reopen'";
                return false;
            }
            rule.reopen = field == "reopen";
            argSeen = true;
        } else if (!argSeen && rule.type != FaultType::silent && rule.type != FaultType::wrongLetter) {
            if (!ParseCount(field, rule.arg)) {
                error =
                    "bad argument '" + std::string(field) + "' (a whole number up to " + std::to_string(maxArg) + ")";
                return false;
            }
            argSeen = true;
        } else {
            error = "unexpected '" + std::string(field) + "' in fault '" + std::string(text) + "'";
            return false;
        }
    }
    return true;
}

void SeedFaultRules(std::vector<FaultRule>& rules, std::uint64_t seed) {
    // Seeded by index, so every rule draws from its own sequence and moving a rule changes which
    // sequence it gets.
    for (std::size_t i = 0; i < rules.size(); ++i) rules[i].random = MakeRandom(seed, i);
}

ReplyPlan PlanReply(std::vector<FaultRule>& rules, TelegramKind kind, std::string reply) {
    ReplyPlan plan;
    plan.bytes = std::move(reply);
    for (FaultRule& rule : rules) {
        // Later rules see the bytes already edited by earlier ones, so the order of the list
        // matters.
        if (!rule.anyKind && rule.kind != kind) continue;
        if (!RuleFires(rule)) continue;
        Apply(rule, plan);
        plan.applied.push_back(rule.text);
    }
    return plan;
}

}  // namespace translator_sim
