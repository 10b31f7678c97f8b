/*
 * Checks the translator-sim command-line parser: ParseOptions fills an Options from an argc/argv
 * pair, and on refusal returns false with a message in error, while HelpText returns the usage
 * text. Every test passes its arguments through Parse, which supplies the program name. The tests
 * cover the defaults, the '--name value' and '--name=value' forms, refused values and their exact
 * messages, and how repeated options combine. They also check that the help text names every
 * option and fault word.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace translator_sim {
namespace {

// Parse takes the vector by value, so inserting the program name as argv[0] leaves the caller's
// list alone and gives ParseOptions the argc/argv shape that main receives.
bool Parse(std::vector<const char*> args, Options& options, std::string& error) {
    args.insert(args.begin(), "translator-sim");
    return ParseOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(Options, DefaultsAreAYorkTalkTranslatorOnAPseudoTerminal) {
    Options options;
    std::string error;
    ASSERT_TRUE(Parse({}, options, error)) << error;
    EXPECT_EQ(options.translator.kind, TranslatorKind::yorkTalk);
    EXPECT_EQ(options.translator.passwordDigit, '7');
    EXPECT_EQ(options.translator.linkPassword, "k4w");
    EXPECT_EQ(options.translator.unitCount, 4);
    // An empty device path and a baud of 0 are what an empty command line leaves; giving 0 or an
    // empty value explicitly is refused in RefuseBadValues.
    EXPECT_TRUE(options.line.devicePath.empty());
    EXPECT_EQ(options.line.baud, 0);
    EXPECT_FALSE(options.exitOnStdinEof);
    EXPECT_EQ(options.idleExitSeconds, 0);
}

TEST(Options, TakeEveryOptionInBothForms) {
    Options options;
    std::string error;
    // The options alternate between the separate-word and '=' forms, and --fault appears once in
    // each form, so both rules must end up in faults.
    ASSERT_TRUE(Parse({"--kind", "1", "--device=/dev/ttyS1", "--link", "./ttyV0", "--baud=9600", "--password", "3",
                       "--link-password", "abc", "--units=12", "--transcript", "t.log", "--fault", "list:short:5",
                       "--fault=page:silent:once", "--exit-on-stdin-eof", "--idle-exit", "30"},
                      options, error))
        << error;
    EXPECT_EQ(options.translator.kind, TranslatorKind::xl);
    EXPECT_EQ(options.line.devicePath, "/dev/ttyS1");
    EXPECT_EQ(options.line.linkPath, "./ttyV0");
    EXPECT_EQ(options.line.baud, 9600);
    EXPECT_EQ(options.translator.passwordDigit, '3');
    EXPECT_EQ(options.translator.linkPassword, "abc");
    EXPECT_EQ(options.translator.unitCount, 12);
    EXPECT_EQ(options.transcriptPath, "t.log");
    ASSERT_EQ(options.faults.size(), 2u);
    EXPECT_EQ(options.faults[1].text, "page:silent:once");
    EXPECT_TRUE(options.exitOnStdinEof);
    EXPECT_EQ(options.idleExitSeconds, 30);

    // The same Options object is parsed twice more below; these two defaults are checked first,
    // while only the first parse, which set neither, has run.
    EXPECT_EQ(options.line.delivery.kind, DeliveryKind::byte);
    EXPECT_FALSE(options.translator.varyPages);
    ASSERT_TRUE(Parse({"--delivery", "uart:16", "--vary-pages"}, options, error)) << error;
    EXPECT_EQ(options.line.delivery.kind, DeliveryKind::uart);
    EXPECT_EQ(options.line.delivery.burstBytes, 16u);
    EXPECT_TRUE(options.translator.varyPages);
    // usb with no number after it yields a latency of 16 ms, as the next line checks.
    ASSERT_TRUE(Parse({"--delivery=usb"}, options, error)) << error;
    EXPECT_EQ(options.line.delivery.kind, DeliveryKind::usb);
    EXPECT_EQ(options.line.delivery.latencyMs, 16);

    // Parsing still succeeds with --help and --version present, and 'any' is accepted as a
    // password, setting anyPasswordDigit.
    ASSERT_TRUE(Parse({"--password", "any", "--help", "--version"}, options, error));
    EXPECT_TRUE(options.version);
    EXPECT_TRUE(options.translator.anyPasswordDigit);
    EXPECT_TRUE(options.help);
}

TEST(Options, TakeScenarioStateSeedAndReplay) {
    Options options;
    std::string error;
    ASSERT_TRUE(Parse({}, options, error)) << error;
    EXPECT_FALSE(options.seedGiven);
    EXPECT_TRUE(options.scenarioPath.empty() && options.statePath.empty() && options.replayPath.empty());

    // 18446744073709551615 is 2^64 - 1, the largest value a 64-bit unsigned seed can hold; one
    // more is refused in RefuseBadValues.
    ASSERT_TRUE(Parse({"--scenario", "plant.toml", "--state=sim-state.toml", "--seed", "18446744073709551615",
                       "--replay", "site.log", "--replay-mismatch", "simulate"},
                      options, error))
        << error;
    EXPECT_EQ(options.scenarioPath, "plant.toml");
    EXPECT_EQ(options.statePath, "sim-state.toml");
    EXPECT_TRUE(options.seedGiven);
    EXPECT_EQ(options.seed, 18446744073709551615ULL);
    EXPECT_EQ(options.replayPath, "site.log");
    EXPECT_EQ(options.replayMismatch, MismatchPolicy::simulate);

    // A seed of zero still counts as given: seedGiven, not a non-zero seed, records that --seed
    // was supplied.
    ASSERT_TRUE(Parse({"--seed=0"}, options, error)) << error;
    EXPECT_TRUE(options.seedGiven);
    EXPECT_EQ(options.seed, 0u);
}

TEST(Options, RefuseBadValues) {
    // Each entry must be refused on its own: missing values, numbers out of range (units 1 to 64,
    // a 33-character link password, a seed past 2^64 - 1), trailing junk, empty values in either
    // form, an unknown option, a bare word, bad delivery modes, and a --replay-mismatch policy
    // without --replay.
    const std::vector<std::vector<const char*>> bad = {
        {"--kind", "2"},
        {"--kind"},
        {"--baud", "0"},
        {"--baud", "fast"},
        {"--password", "12"},
        {"--password", "x"},
        {"--units", "0"},
        {"--units", "65"},
        {"--fault", "list"},
        {"--idle-exit", "0"},
        {"--link-password", ""},
        {"--device="},
        {"--colour", "red"},
        {"stray"},
        {"--link-password", "012345678901234567890123456789012"},
        {"--seed", "18446744073709551616"},
        {"--seed", "-1"},
        {"--seed", "7x"},
        {"--scenario="},
        {"--state", ""},
        {"--replay", "t.log", "--replay-mismatch", "loud"},
        {"--replay-mismatch", "next"},  // without --replay
        {"--delivery", "fifo"},
        {"--delivery", "uart:17"},
        {"--delivery", "usb:0"},
    };
    // A fresh Options for every case keeps values from an earlier case out of the result; args[0]
    // identifies the case if an expectation fails.
    for (const auto& args : bad) {
        Options options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(Options, FaultsKeepTheirOrderAndARepeatedOptionItsLastValue) {
    Options options;
    std::string error;
    // --fault accumulates in the order given, even when other options sit between its uses, while
    // --kind, set to 1 and then 0, keeps its last value, 0.
    ASSERT_TRUE(Parse(
        {"--fault", "page:silent", "--kind", "1", "--fault=list:short:5", "--kind", "0", "--fault", "any:delay:10"},
        options, error))
        << error;
    ASSERT_EQ(options.faults.size(), 3u);
    EXPECT_EQ(options.faults[0].text, "page:silent");
    EXPECT_EQ(options.faults[1].text, "list:short:5");
    EXPECT_EQ(options.faults[2].text, "any:delay:10");
    EXPECT_EQ(options.translator.kind, TranslatorKind::yorkTalk);
}

TEST(Options, UsageErrorsNameWhatIsWrong) {
    // Each refusal must produce this exact message; for '--colour=red' only the part before '=' is
    // named.
    const struct {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{"--kind"}, "--kind needs a value (see --help)"},
        {{"--colour", "red"}, "unknown option --colour (see --help)"},
        {{"--colour=red"}, "unknown option --colour (see --help)"},
        {{"stray"}, "unexpected argument 'stray' (see --help)"},
        // One rule per --fault: a second word is not taken as another rule.
        {{"--fault", "list:silent", "page:silent"}, "unexpected argument 'page:silent' (see --help)"},
        {{"--units", "65"}, "--units takes a count from 1 to 64"},
        {{"--delivery", "uart:20"}, "--delivery the FIFO trigger level is 1 to 16 bytes"},
    };
    for (const auto& c : cases) {
        Options options;
        std::string error;
        EXPECT_FALSE(Parse(c.args, options, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST(Options, HelpNamesEveryOptionAndFault) {
    // Each word only has to occur somewhere in the text; the list spans the options, the delivery
    // modes, fault kinds and their qualifiers such as once and p=, the scenario generators, and
    // the Examples section.
    const std::string help = HelpText();
    for (const char* word : {"--kind",       "--device",
                             "--link",       "--baud",
                             "--password",   "--link-password",
                             "--units",      "--transcript",
                             "--fault",      "--exit-on-stdin-eof",
                             "--idle-exit",  "--help",
                             "--version",    "--delivery",
                             "--vary-pages", "uart",
                             "usb",          "silent",
                             "short",        "letter",
                             "zero",         "extra",
                             "delay",        "gap",
                             "babble",       "hangup",
                             "once",         "times=",
                             "after=",       "every=",
                             "p=",           "--scenario",
                             "--state",      "--seed",
                             "--replay",     "--replay-mismatch",
                             "random-walk",  "toggle",
                             "Examples:"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace translator_sim
