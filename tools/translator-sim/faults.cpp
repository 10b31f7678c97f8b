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

constexpr FaultName faultNames[] = {
    {FaultType::silent, "silent", 0},  {FaultType::shortReply, "short", 1},   {FaultType::wrongLetter, "letter", 0},
    {FaultType::zeroByte, "zero", -1}, {FaultType::extraBytes, "extra", 8},   {FaultType::delay, "delay", 1000},
    {FaultType::gap, "gap", 50},       {FaultType::babble, "babble", 10000},  {FaultType::hangup, "hangup", 0},
    {FaultType::noise, "noise", 40},   {FaultType::carriageReturn, "cr", -1}, {FaultType::split, "split", 1000},
};

// Bounds every fault argument: an hour of delay, a megabyte of bytes.
constexpr long maxArg = 3600000;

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

bool ParseCount(std::string_view text, long& value) {
    const std::string digits(text);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    value = std::strtol(digits.c_str(), nullptr, 10);
    return errno == 0 && value <= maxArg;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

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
            bytes.resize(bytes.size() > static_cast<std::size_t>(arg) ? bytes.size() - static_cast<std::size_t>(arg)
                                                                      : 0);
            break;
        case FaultType::wrongLetter:
            if (!bytes.empty()) bytes[0] = bytes[0] == 'X' ? 'Y' : 'X';
            break;
        case FaultType::zeroByte:
            if (!bytes.empty()) {
                const std::size_t at = arg < 0 ? bytes.size() / 2 : static_cast<std::size_t>(arg);
                if (at < bytes.size()) bytes[at] = '\0';
            }
            break;
        case FaultType::extraBytes: bytes.append(static_cast<std::size_t>(arg), extraByte); break;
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
    rule = FaultRule{};
    rule.text = std::string(text);
    const std::vector<std::string_view> fields = Split(text, ':');
    if (fields.size() < 2) {
        error = "a fault is KIND:FAULT[:ARG][:once|:times=N|:after=N]";
        return false;
    }
    if (fields[0] == "any") {
        rule.anyKind = true;
    } else if (!TelegramKindFromName(fields[0], rule.kind)) {
        error = "unknown telegram kind '" + std::string(fields[0]) + "'";
        return false;
    }
    bool typeFound = false;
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
    for (std::size_t i = 2; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        if (field == "once") {
            rule.times = 1;
        } else if (StartsWith(field, "times=")) {
            if (!ParseCount(field.substr(6), rule.times)) {
                error = "bad count in '" + std::string(field) + "'";
                return false;
            }
        } else if (StartsWith(field, "after=")) {
            if (!ParseCount(field.substr(6), rule.after)) {
                error = "bad count in '" + std::string(field) + "'";
                return false;
            }
        } else if (!argSeen && rule.type == FaultType::hangup) {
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

ReplyPlan PlanReply(std::vector<FaultRule>& rules, TelegramKind kind, std::string reply) {
    ReplyPlan plan;
    plan.bytes = std::move(reply);
    for (FaultRule& rule : rules) {
        if (!rule.anyKind && rule.kind != kind) continue;
        ++rule.seen;
        if (rule.seen <= rule.after) continue;
        if (rule.times >= 0 && rule.fired >= rule.times) continue;
        ++rule.fired;
        Apply(rule, plan);
        plan.applied.push_back(rule.text);
    }
    return plan;
}

}  // namespace translator_sim
