/*
 * Tests how fault rule text such as "list:short:5" or "page:silent:after=2" is parsed into a
 * FaultRule, and how PlanReply applies a list of rules to one reply of a given telegram kind.
 * PlanReply takes the rules by non-const reference, and repeated calls on the same vector show
 * that the rules keep their own counts between telegrams for once, after=, times= and every=.
 * SeedFaultRules seeds the draws for p= rules. A plan holds the bytes to send, the summed timing
 * fields, a hangup choice and the text of every rule that fired. The last test sends telegrams
 * through a real translator and feeds each answer's kind and reply into PlanReply.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faults.h"
#include "translator.h"

namespace translator_sim {
namespace {

// Each text is parsed and a refusal fails the test, but the rule is still pushed, so rule i always
// belongs to text i.
std::vector<FaultRule> Rules(std::initializer_list<const char*> texts) {
    std::vector<FaultRule> rules;
    for (const char* text : texts) {
        FaultRule rule;
        std::string error;
        EXPECT_TRUE(ParseFaultRule(text, rule, error)) << text << ": " << error;
        rules.push_back(rule);
    }
    return rules;
}

TEST(FaultRules, ParseKindsFaultsArgumentsAndCounts) {
    struct Parsed {
        const char* text;
        bool anyKind;
        TelegramKind kind;
        FaultType type;
        long arg;
        long after;
        long times;
        bool reopen;
    };
    // With no argument, arg is -1; after defaults to 0 and times to -1, and "once" sets times to
    // 1. The short names map to kinds and faults: switch is switchWrite, linkpass is linkPassword,
    // letter is wrongLetter, zero is zeroByte and extra is extraBytes.
    const Parsed cases[] = {
        {"list:short:5", false, TelegramKind::list, FaultType::shortReply, 5, 0, -1, false},
        {"page:silent:after=2", false, TelegramKind::page, FaultType::silent, -1, 2, -1, false},
        {"any:delay:250:once", true, TelegramKind::unknown, FaultType::delay, 250, 0, 1, false},
        {"setpoint:letter:times=2", false, TelegramKind::setpointWrite, FaultType::wrongLetter, -1, 0, 2, false},
        {"switch:zero:0", false, TelegramKind::switchWrite, FaultType::zeroByte, 0, 0, -1, false},
        {"close:extra", false, TelegramKind::closeLink, FaultType::extraBytes, -1, 0, -1, false},
        {"linkpass:gap:20:after=1:once", false, TelegramKind::linkPassword, FaultType::gap, 20, 1, 1, false},
        {"password:babble:3000", false, TelegramKind::password, FaultType::babble, 3000, 0, -1, false},
        {"open:hangup:reopen", false, TelegramKind::openLink, FaultType::hangup, -1, 0, -1, true},
        {"logoff:hangup", false, TelegramKind::logoff, FaultType::hangup, -1, 0, -1, false},
    };
    for (const Parsed& c : cases) {
        SCOPED_TRACE(c.text);
        FaultRule rule;
        std::string error;
        ASSERT_TRUE(ParseFaultRule(c.text, rule, error)) << error;
        EXPECT_EQ(rule.anyKind, c.anyKind);
        // A rule for "any" leaves kind unspecified, so kind is compared only when the rule names
        // one.
        if (!c.anyKind) {
            EXPECT_EQ(rule.kind, c.kind);
        }
        EXPECT_EQ(rule.type, c.type);
        EXPECT_EQ(rule.arg, c.arg);
        EXPECT_EQ(rule.after, c.after);
        EXPECT_EQ(rule.times, c.times);
        EXPECT_EQ(rule.reopen, c.reopen);
    }
}

TEST(FaultRules, RefuseMalformedRules) {
    // Refused forms: an unknown kind, fault or option word, an argument that is not a number or is
    // negative, two arguments, an argument on silent or letter, an empty option value, a delay
    // above the accepted limit, every=0, and probabilities outside (0, 1] or written with an
    // exponent.
    for (const char* text : {"list",
                             "lists:short",
                             "list:shorter",
                             "list:short:x",
                             "list:short:-1",
                             "list:short:1:2",
                             "list:silent:5",
                             "list:letter:3",
                             "list:hangup:later",
                             "list:short:times=",
                             "list:delay:99999999",
                             "list:short:after=x",
                             "",
                             "list:silent:every=0",
                             "list:silent:every=x",
                             "list:silent:p=0",
                             "list:silent:p=1.5",
                             "list:silent:p=",
                             "list:silent:p=-0.1",
                             "list:silent:p=0.1.2",
                             "list:silent:p=1e-2"}) {
        FaultRule rule;
        std::string error;
        EXPECT_FALSE(ParseFaultRule(text, rule, error)) << text;
        // Every refusal must also give a reason.
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(FaultPlans, ChangeTheBytesOnTheLine) {
    const std::string reply = "P03 ACCEPTED - RELAY ENERGIZED\n\r*";  // 33 bytes
    struct Case {
        const char* text;
        std::string bytes;
    };
    // Without an argument, zero and cr put their byte in the middle of the 33-byte reply, at 33 /
    // 2 = 16. An index of 33, one past the end, leaves the reply unchanged.
    std::string zeroAt3 = reply;
    zeroAt3[3] = '\0';
    std::string zeroInMiddle = reply;
    zeroInMiddle[16] = '\0';
    std::string crAt3 = reply;
    crAt3[3] = '\r';
    std::string crInMiddle = reply;
    crInMiddle[16] = '\r';
    // short cuts 1 byte by default, or N bytes, and empties the reply when N exceeds its length.
    // letter replaces the first byte. extra:N appends N '+'. noise prefixes N '~', or 40 of them
    // by default. silent and hangup both send nothing.
    const Case cases[] = {
        {"switch:silent", ""},
        {"switch:short", reply.substr(0, 32)},
        {"switch:short:5", reply.substr(0, 28)},
        {"switch:short:500", ""},
        {"switch:letter", "X" + reply.substr(1)},
        {"switch:zero:3", zeroAt3},
        {"switch:zero", zeroInMiddle},
        {"switch:zero:33", reply},
        {"switch:extra:4", reply + "++++"},
        {"switch:hangup", ""},
        {"switch:noise:3", "~~~" + reply},
        {"switch:noise", std::string(40, '~') + reply},
        {"switch:cr:3", crAt3},
        {"switch:cr", crInMiddle},
        {"switch:cr:33", reply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<FaultRule> rules = Rules({c.text});
        const ReplyPlan plan = PlanReply(rules, TelegramKind::switchWrite, reply);
        EXPECT_EQ(plan.bytes, c.bytes);
        // applied records the text of every rule that fired, one entry per rule.
        EXPECT_EQ(plan.applied, std::vector<std::string>{c.text});
    }
    std::vector<FaultRule> rules = Rules({"any:letter"});
    // A reply that already starts with 'X' gets 'Y', so the substitute still differs from the
    // letter it replaces.
    EXPECT_EQ(PlanReply(rules, TelegramKind::switchWrite, "X1").bytes, "Y1");
}

TEST(FaultPlans, CarryTimingAndHangupWithTheReply) {
    // Timing faults leave the bytes as they are and only set the plan's millisecond fields. Only
    // the page rule sets a hangup, and the list rules do not reach a page reply, whose delay stays
    // 0.
    std::vector<FaultRule> rules =
        Rules({"list:delay:300", "list:gap:7", "list:babble:900", "list:split:450", "page:hangup:reopen"});
    const ReplyPlan list = PlanReply(rules, TelegramKind::list, "abc");
    EXPECT_EQ(list.bytes, "abc");
    EXPECT_EQ(list.delayMs, 300);
    EXPECT_EQ(list.gapMs, 7);
    EXPECT_EQ(list.babbleMs, 900);
    EXPECT_EQ(list.splitMs, 450);
    EXPECT_EQ(list.hangup, Hangup::none);
    const ReplyPlan page = PlanReply(rules, TelegramKind::page, "abc");
    EXPECT_EQ(page.hangup, Hangup::reopen);
    EXPECT_EQ(page.delayMs, 0);
}

TEST(FaultPlans, FireOnlyForTheirKindAndCount) {
    // "once" fires on the first list only. after=2 lets two pages pass, then times=2 fires on the
    // third and fourth. short with no argument cuts one byte, so "PAGE" becomes "PAG". An access
    // telegram matches neither rule.
    std::vector<FaultRule> rules = Rules({"list:silent:once", "page:short:after=2:times=2"});
    std::vector<std::string> lists;
    std::vector<std::string> pages;
    for (int i = 0; i < 3; ++i) lists.push_back(PlanReply(rules, TelegramKind::list, "LIST").bytes);
    for (int i = 0; i < 6; ++i) pages.push_back(PlanReply(rules, TelegramKind::page, "PAGE").bytes);
    EXPECT_EQ(lists, (std::vector<std::string>{"", "LIST", "LIST"}));
    EXPECT_EQ(pages, (std::vector<std::string>{"PAGE", "PAGE", "PAG", "PAG", "PAGE", "PAGE"}));
    EXPECT_EQ(PlanReply(rules, TelegramKind::access, "ACCESS").bytes, "ACCESS");
}

TEST(FaultPlans, FireOnEveryNthTelegramBesideTheOtherCounts) {
    // Trace of every=3: it fires on lists 3, 6 and 9. Trace of the page rule: after=1 skips page
    // 1, every=2 then fires on pages 3 and 5, and times=2 stops it there, giving "..x.x....". p=1
    // fires even though no seed was set.
    std::vector<FaultRule> rules =
        Rules({"list:silent:every=3", "page:short:after=1:every=2:times=2", "access:silent:p=1"});
    EXPECT_EQ(rules[0].every, 3);
    EXPECT_EQ(rules[2].probability, 1.0);
    std::string lists;
    std::string pages;
    for (int i = 0; i < 9; ++i) lists += PlanReply(rules, TelegramKind::list, "L").bytes.empty() ? 'x' : '.';
    // Cutting "PA" to one byte marks a firing of the page rule.
    for (int i = 0; i < 9; ++i) pages += PlanReply(rules, TelegramKind::page, "PA").bytes.size() == 1 ? 'x' : '.';
    EXPECT_EQ(lists, "..x..x..x");
    EXPECT_EQ(pages, "..x.x....");
    EXPECT_EQ(PlanReply(rules, TelegramKind::access, "A").bytes, "");
}

// p= draws from the rule's own sequence: the same seed fires on the same
// telegrams, another seed on others, and about as often as asked.
TEST(FaultPlans, FireWithTheirProbabilityRepeatablyForASeed) {
    // The rules are taken by value, so every run seeds and counts on fresh copies. Even i sends a
    // list and odd i a page, 500 of each.
    const auto pattern = [](std::uint64_t seed, std::vector<FaultRule> rules) {
        SeedFaultRules(rules, seed);
        std::string fired;
        for (int i = 0; i < 1000; ++i) {
            fired +=
                PlanReply(rules, i % 2 == 0 ? TelegramKind::list : TelegramKind::page, "R").bytes.empty() ? 'x' : '.';
        }
        return fired;
    };
    const std::vector<FaultRule> rules = Rules({"list:silent:p=0.25", "page:silent:p=.5"});
    const std::string first = pattern(11, rules);
    EXPECT_EQ(pattern(11, rules), first);
    EXPECT_NE(pattern(12, rules), first);
    long lists = 0;
    long pages = 0;
    for (std::size_t i = 0; i < first.size(); ++i) (i % 2 == 0 ? lists : pages) += first[i] == 'x';
    // The bounds are wide around the expected 0.25 x 500 = 125 list firings and 0.5 x 500 = 250
    // page firings.
    EXPECT_GT(lists, 80);  // 125 expected of 500
    EXPECT_LT(lists, 170);
    EXPECT_GT(pages, 200);  // 250 expected of 500
    EXPECT_LT(pages, 300);
    // A rule's draws do not depend on another rule's: the page pattern stays
    // when the list rule is gone.
    std::vector<FaultRule> pageOnly = Rules({"list:short:0", "page:silent:p=.5"});
    const std::string alone = pattern(11, pageOnly);
    // Starting at 1 in steps of 2 visits only the page positions.
    for (std::size_t i = 1; i < first.size(); i += 2) ASSERT_EQ(alone[i], first[i]) << i;
}

TEST(FaultPlans, ApplyInTheOrderGiven) {
    // Rules apply in list order: short:2 cuts "ABCDEF" to "ABCD" before extra:3 appends "+++". The
    // delays add, 10 + 15 = 25 ms, and all four rules appear in applied.
    std::vector<FaultRule> rules = Rules({"any:short:2", "list:extra:3", "any:delay:10", "any:delay:15"});
    const ReplyPlan plan = PlanReply(rules, TelegramKind::list, "ABCDEF");
    EXPECT_EQ(plan.bytes, "ABCD+++");
    EXPECT_EQ(plan.delayMs, 25);
    EXPECT_EQ(plan.applied.size(), 4u);
}

// The kinds the translator reports are the ones the rules name.
TEST(FaultPlans, MatchPasswordsAsTheTranslatorTakesThem) {
    // Each size sent is the length of the translator's reply after any rule for that telegram's
    // kind has cut it.
    TranslatorConfig config;
    config.kind = TranslatorKind::xl;
    Translator translator = MakeTranslator(config);
    std::vector<FaultRule> rules = Rules({"password:short:1", "linkpass:short:2", "list:short:5"});
    const TimeOfDay time{};
    const auto send = [&](const char* telegram) {
        const Answer answer = AnswerTelegram(translator, telegram, time);
        return PlanReply(rules, answer.kind, answer.reply).bytes.size();
    };
    EXPECT_EQ(send("logon\r"), 23u);
    EXPECT_EQ(send("7\r"), 40u);
    EXPECT_EQ(send("open link 00,01\r"), 74u);
    EXPECT_EQ(send("k4w\r"), 38u);
    EXPECT_EQ(send("list f02,s01\r"), 425u);
    // The translator's state moved on although the replies were cut.
    EXPECT_TRUE(translator.loggedOn);
    EXPECT_TRUE(translator.linkOpen);
}

}  // namespace
}  // namespace translator_sim
