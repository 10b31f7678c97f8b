/*
 * Runs one simulator session. PrepareRun loads the files, the line and the transcript are opened,
 * and then Run polls the stop pipe, the line and, optionally, standard input until something sets
 * stopping or returns. Line bytes gather in Session::input, and each carriage return ends a
 * telegram. HandleTelegram records it, has the translator answer it, replaced by the replay when
 * there is one, saves the state if it changed, applies the fault plan (delay, hang-up, split,
 * babble) and writes the reply paced. Babble goes on between polls until its time bound, a
 * telegram or a lost line. status becomes the exit code.
 */
#include "session.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "clock.h"
#include "replay.h"
#include "scenario.h"
#include "signals.h"
#include "state_file.h"
#include "transcript.h"

namespace translator_sim {
namespace {

// Input without a carriage return is bounded: beyond this many bytes it is
// recorded and thrown away.
constexpr std::size_t maxTelegramLength = 512;
// Passed to WritePaced as its stall limit for replies.
constexpr long stallMs = 2000;  // a line that takes no bytes for this long drops the rest
// The pause between closing the line and opening it again after a hang-up.
constexpr auto reopenPause = std::chrono::milliseconds(200);
// The babble rate when no baud rate is set.
constexpr auto unpacedBabbleInterval = std::chrono::milliseconds(1);

struct Babble {
    bool active = false;
    Clock::time_point until{};
    Clock::time_point next{};
    Clock::duration interval{};
    std::size_t sent = 0;
};

// Aggregate-initialised in RunSession from its first seven members, so member order matters there;
// the rest keep these defaults.
struct Session {
    Options& options;
    std::FILE* out;
    Line line;
    Translator translator;
    Transcript transcript;
    Babble babble;
    std::string input;
    int stopFd = -1;
    bool stopping = false;
    int status = 0;
    Clock::time_point lastTelegram = Clock::now();
    Clock::time_point start = Clock::now();
    std::uint64_t seed = 0;
    long telegramCount = 0;
    Replay replay = Replay{};
};

// Loads the scenario, state and replay transcript, and seeds the random
// draws; a bad file is refused before the line is opened.
bool PrepareRun(Session& s, std::string& error) {
    // Chosen before the fault rules and point sources, which both derive from it. It goes into the
    // transcript header, so passing it to --seed repeats the run.
    s.seed = s.options.seedGiven ? s.options.seed : FreshSeed();
    SeedFaultRules(s.options.faults, s.seed);
    if (!s.options.scenarioPath.empty()) {
        std::vector<PointRecipe> recipes;
        if (!LoadScenario(s.options.scenarioPath, s.options.translator.unitCount, recipes, error)) return false;
        std::vector<int> numbers;
        for (const UnitState& unit : s.translator.units) numbers.push_back(unit.number);
        s.translator.pointSources = MakePointSources(recipes, numbers, s.seed);
    }
    // A state file is loaded after the point sources are built, and a failure ends the run before
    // the line is opened.
    if (!s.options.statePath.empty() && !LoadStateFile(s.options.statePath, s.translator.units, error)) return false;
    if (!s.options.replayPath.empty()) {
        s.replay.policy = s.options.replayMismatch;
        if (!LoadTranscript(s.options.replayPath, s.replay.exchanges, error)) return false;
    }
    return true;
}

// The time the translator sees for the next telegram. With --seed the run
// has a time of its own: every telegram takes one second, from 00:00:00, so
// that the generators and the monitor clock repeat from run to run.
TimeOfDay AdvanceRunTime(Session& s) {
    // Without --seed, the wall clock is used: real elapsed time and local time.
    if (!s.options.seedGiven) {
        s.translator.elapsedSeconds = std::chrono::duration<double>(Clock::now() - s.start).count();
        return LocalTimeOfDay();
    }
    // For example, with seconds = 3725 the time is 01:02:05. The hours wrap after 24.
    const long seconds = s.telegramCount++;
    s.translator.elapsedSeconds = static_cast<double>(seconds);
    return TimeOfDay{static_cast<int>(seconds / 3600 % 24), static_cast<int>(seconds / 60 % 60),
                     static_cast<int>(seconds % 60)};
}

// Only contacts and setpoints are compared, so changes to other unit fields never cause a save.
bool SameState(const std::vector<UnitState>& a, const std::vector<UnitState>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].contacts != b[i].contacts || a[i].setpoints != b[i].setpoints) return false;
    }
    return true;
}

void SaveStateIfChanged(Session& s, const std::vector<UnitState>& before) {
    if (s.options.statePath.empty() || SameState(before, s.translator.units)) return;
    std::string error;
    if (!SaveStateFile(s.options.statePath, s.translator.units, error)) {
        std::fprintf(stderr, "translator-sim: %s\n", error.c_str());
        RecordNote(s.transcript, "state not saved: " + error);
    }
}

// The translator answers every telegram, so that its state follows the
// dialogue; a replay then puts the recorded reply in place of its answer.
Answer AnswerOrReplay(Session& s, const std::string& telegram) {
    const TimeOfDay time = AdvanceRunTime(s);
    Answer answer = AnswerTelegram(s.translator, telegram, time);
    if (s.options.replayPath.empty()) return answer;
    const ReplayAnswer replayed = AnswerFromReplay(s.replay, telegram);
    if (!replayed.note.empty()) {
        // Also on standard error: a replay without --transcript shows its mismatches too.
        std::fprintf(stderr, "translator-sim: %s\n", replayed.note.c_str());
        RecordNote(s.transcript, replayed.note);
    }
    // For matched, recorded and silent outcomes the recorded reply replaces the simulator's, empty
    // for silent. answer.kind stays the translator's, so fault rules still see the real telegram
    // kind.
    if (replayed.outcome != ReplayOutcome::simulate) answer.reply = replayed.reply;
    return answer;
}

void AnnounceLine(Session& s) {
    std::fprintf(s.out, "device: %s\n", s.line.devicePath.c_str());
    if (!s.line.linkPath.empty()) std::fprintf(s.out, "link: %s\n", s.line.linkPath.c_str());
    std::fflush(s.out);
}

void EndBabble(Session& s, const char* why) {
    if (!s.babble.active) return;
    s.babble.active = false;
    RecordNote(s.transcript, "babble ended (" + std::string(why) + ") after " + std::to_string(s.babble.sent) +
                                 " bytes \"" + std::string(1, babbleByte) + "\"");
}

void StartBabble(Session& s, long ms) {
    s.babble = Babble{};
    s.babble.active = true;
    const auto now = Clock::now();
    s.babble.until = now + std::chrono::milliseconds(ms);
    // The per-byte time at ten bits per byte: at 9600 baud, 10000000000 / 9600 gives 1041666 ns,
    // about 1.04 ms.
    s.babble.interval = s.options.line.baud > 0
                            ? Clock::duration(std::chrono::nanoseconds(10000000000L / s.options.line.baud))
                            : Clock::duration(unpacedBabbleInterval);
    // The first byte is due at once.
    s.babble.next = now;
}

void SendBabble(Session& s) {
    const auto now = Clock::now();
    if (now >= s.babble.until) {
        EndBabble(s, "time bound");
        return;
    }
    if (now < s.babble.next) return;
    // Everything due since the last call, at least one byte.
    const auto due = static_cast<std::size_t>((now - s.babble.next) / s.babble.interval) + 1;
    const std::string bytes(std::min<std::size_t>(due, 256), babbleByte);
    std::size_t written = 0;
    // A driver that does not read fills the line; the babble then just waits.
    const WriteResult result = WritePaced(s.line, bytes, Pacing{}, 0, s.stopFd, written);
    s.babble.sent += written;
    // The schedule moves past every byte that was due, including those over the cap or not taken
    // by the line, so those are not sent later.
    s.babble.next += s.babble.interval * static_cast<long>(due);
    if (result == WriteResult::gone) EndBabble(s, "line gone");
}

// Returns true with stopping set when a stop signal arrives during the pause, and false only when
// opening fails.
bool Reopen(Session& s) {
    CloseLine(s.line);
    if (!WaitUntil(Clock::now() + reopenPause, s.stopFd)) {
        s.stopping = true;
        return true;
    }
    std::string error;
    if (!OpenLine(s.line, s.options.line, error)) {
        std::fprintf(stderr, "translator-sim: reopening the line failed: %s\n", error.c_str());
        RecordNote(s.transcript, "reopening the line failed: " + error);
        return false;
    }
    RecordNote(s.transcript, "line reopened: " + s.line.devicePath);
    AnnounceLine(s);
    return true;
}

// DropSession resets the translator's dialogue, and unprocessed input is thrown away so it cannot
// be taken as a telegram after the hang-up.
void HangUp(Session& s, Hangup mode) {
    DropSession(s.translator);
    s.input.clear();
    RecordNote(s.transcript, mode == Hangup::reopen ? "hang-up, the line is opened again" : "hang-up, exiting");
    if (mode == Hangup::exit) {
        CloseLine(s.line);
        s.stopping = true;
        return;
    }
    if (!Reopen(s)) {
        s.stopping = true;
        s.status = 1;
    }
}

void HandleTelegram(Session& s, const std::string& telegram) {
    EndBabble(s, "telegram arrived");
    s.lastTelegram = Clock::now();
    RecordBytes(s.transcript, "DTE", telegram);
    // A copy of the state before answering, so SaveStateIfChanged can compare against it.
    const std::vector<UnitState> before = s.translator.units;
    const Answer answer = AnswerOrReplay(s, telegram);
    SaveStateIfChanged(s, before);
    ReplyPlan plan = PlanReply(s.options.faults, answer.kind, answer.reply);
    for (const std::string& rule : plan.applied) {
        RecordNote(s.transcript, std::string("fault ") + rule + " on " + TelegramKindName(answer.kind));
    }
    // The delay comes before any byte is sent; a stop during it ends the telegram with no reply.
    if (plan.delayMs > 0 && !WaitUntil(Clock::now() + std::chrono::milliseconds(plan.delayMs), s.stopFd)) {
        s.stopping = true;
        return;
    }
    // A hang-up takes the place of the reply.
    if (plan.hangup != Hangup::none) {
        HangUp(s, plan.hangup);
        return;
    }
    std::size_t written = 0;
    WriteResult result = WriteResult::written;
    const Pacing pacing{s.options.line.baud, plan.gapMs, s.options.line.delivery};
    // A split sends the first half, pauses, then sends the rest: 36 bytes go as 18 and 18, 41 as
    // 20 and 21.
    if (plan.splitMs > 0 && plan.bytes.size() > 1) {
        const std::string_view bytes(plan.bytes);
        const std::size_t half = bytes.size() / 2;
        result = WritePaced(s.line, bytes.substr(0, half), pacing, stallMs, s.stopFd, written);
        if (result == WriteResult::written) {
            RecordNote(s.transcript,
                       "pause of " + std::to_string(plan.splitMs) + " ms after " + std::to_string(half) + " bytes");
            if (!WaitUntil(Clock::now() + std::chrono::milliseconds(plan.splitMs), s.stopFd)) {
                result = WriteResult::stopped;
            } else {
                std::size_t rest = 0;
                result = WritePaced(s.line, bytes.substr(half), pacing, stallMs, s.stopFd, rest);
                written += rest;
            }
        }
    } else {
        result = WritePaced(s.line, plan.bytes, pacing, stallMs, s.stopFd, written);
    }
    // An empty reply is still recorded as an empty DCE line. A non-empty reply of which nothing
    // was written gets no DCE line.
    if (written > 0 || plan.bytes.empty()) {
        RecordBytes(s.transcript, "DCE", std::string_view(plan.bytes).substr(0, written));
    }
    switch (result) {
        case WriteResult::written: break;
        case WriteResult::stopped: s.stopping = true; return;
        // A stalled line does not end the session; the unsent bytes are dropped.
        case WriteResult::stalled:
            RecordNote(s.transcript, "line took nothing for " + std::to_string(stallMs) + " ms; " +
                                         std::to_string(plan.bytes.size() - written) + " bytes dropped");
            break;
        case WriteResult::gone:
            RecordNote(s.transcript, "line gone while writing");
            s.stopping = true;
            s.status = 1;
            return;
    }
    // Babble starts only after a written or stalled reply, never after a stop or a lost line.
    if (plan.babbleMs > 0) StartBabble(s, plan.babbleMs);
}

// A read can bring several telegrams. stopping is checked before each one, because handling a
// telegram can stop the run; the rest stays in input.
void TakeInput(Session& s) {
    const ReadResult result = ReadWaiting(s.line, s.input);
    if (result == ReadResult::gone) {
        RecordNote(s.transcript, "line gone");
        std::fprintf(stderr, "translator-sim: the line %s went away\n", s.line.devicePath.c_str());
        s.stopping = true;
        s.status = 1;
        return;
    }
    std::size_t end = 0;
    while (!s.stopping && (end = s.input.find('\r')) != std::string::npos) {
        const std::string telegram = s.input.substr(0, end + 1);
        s.input.erase(0, end + 1);
        HandleTelegram(s, telegram);
    }
    // Only the part after the last carriage return is left here, and when it exceeds 512 bytes it
    // is recorded and discarded.
    if (s.input.size() > maxTelegramLength) {
        RecordBytes(s.transcript, "DTE", s.input);
        RecordNote(s.transcript,
                   "no carriage return within " + std::to_string(maxTelegramLength) + " bytes; discarded");
        s.input.clear();
    }
}

// True when standard input has closed.
bool StdinClosed() {
    // Reads and discards waiting bytes. Only end of file or a real error counts as closed; EINTR
    // and EAGAIN do not.
    char buffer[256];
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    return count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN);
}

void Run(Session& s) {
    const auto idleLimit = std::chrono::seconds(s.options.idleExitSeconds);
    while (!s.stopping) {
        // Wakes at least once a second, and sooner when the babble or the idle limit is due.
        Clock::time_point wake = Clock::now() + std::chrono::seconds(1);
        // max with now, so a babble byte already overdue gives no negative wait.
        if (s.babble.active) wake = std::min(wake, std::max(s.babble.next, Clock::now()));
        if (s.options.idleExitSeconds > 0) wake = std::min(wake, s.lastTelegram + idleLimit);

        pollfd fds[3] = {{s.stopFd, POLLIN, 0}, {s.line.fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // Standard input is the last entry, so a count of 2 leaves it out of the poll.
        const nfds_t count = s.options.exitOnStdinEof ? 3 : 2;
        const int ready = poll(fds, count, MillisUntil(wake, 1000));
        // EINTR just goes round the loop again.
        if (ready < 0 && errno != EINTR) {
            s.status = 1;
            return;
        }
        // The stop pipe is checked first, so a signal wins over pending input.
        if ((fds[0].revents & POLLIN) != 0) {
            RecordNote(s.transcript, "signal " + std::to_string(CaughtStopSignal()) + ", exiting");
            return;
        }
        if (s.options.exitOnStdinEof && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && StdinClosed()) {
            RecordNote(s.transcript, "standard input closed, exiting");
            return;
        }
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) TakeInput(s);
        if (s.stopping) return;
        if (s.babble.active) SendBabble(s);
        if (s.options.idleExitSeconds > 0 && Clock::now() - s.lastTelegram >= idleLimit) {
            RecordNote(s.transcript, "idle for " + std::to_string(s.options.idleExitSeconds) + " s, exiting");
            return;
        }
    }
}

}  // namespace

int RunSession(Options& options, std::FILE* out) {
    // Members not named here take their defaults from Session.
    Session s{options, out, Line{}, MakeTranslator(options.translator), Transcript{}, Babble{}, std::string{}};
    std::string error;
    if (!PrepareRun(s, error)) {
        std::fprintf(stderr, "translator-sim: %s\n", error.c_str());
        // Exit code 2 for a file refused before the line opens, and 1 for failures after that.
        return 2;
    }
    if (!InstallStopSignals(s.stopFd, error) || !OpenLine(s.line, options.line, error)) {
        std::fprintf(stderr, "translator-sim: %s\n", error.c_str());
        return 1;
    }
    const std::string header = std::string("translator-sim transcript: ") +
                               TranslatorKindName(options.translator.kind) + ", device " + s.line.devicePath +
                               ", seed " + std::to_string(s.seed) +
                               (options.replayPath.empty() ? "" : ", replaying " + options.replayPath);
    // Opened after the line so that the header can name the device. On failure, the line is closed
    // again.
    if (!OpenTranscript(s.transcript, options.transcriptPath, header, error)) {
        std::fprintf(stderr, "translator-sim: %s\n", error.c_str());
        CloseLine(s.line);
        return 1;
    }
    AnnounceLine(s);
    Run(s);
    CloseLine(s.line);
    CloseTranscript(s.transcript);
    return s.status;
}

}  // namespace translator_sim
