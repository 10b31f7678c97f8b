// Runs translator-sim as a program and talks to it through the slave side of
// its pseudo-terminal, as a driver would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Declared so that posix_spawn can pass the test's own environment on to the simulator.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

long MillisSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Waits up to timeoutMs for fd to become readable; false on time-out or hang-up without data.
bool WaitReadable(int fd, long timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    // A hang-up with no data sets POLLHUP without POLLIN, so it returns false like a time-out.
    return poll(&p, 1, static_cast<int>(timeoutMs)) > 0 && (p.revents & POLLIN) != 0;
}

// Each test gets its own temporary directory and at most one running simulator, reached through
// three descriptors: its stdin pipe, its stdout pipe and the opened pseudo-terminal slave.
class SimulatorRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the XXXXXX in this writable array with the name it creates.
        char dir[] = "/tmp/translator_sim_run_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        tempDir = dir;
    }

    void TearDown() override {
        if (slave >= 0) close(slave);
        if (toSim >= 0) close(toSim);
        if (fromSim >= 0) close(fromSim);
        // WaitForExit sets pid to -1 once it has reaped the child, so a simulator that has already
        // exited is neither signalled nor waited for again.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        // The path is single-quoted so the shell passes it as one word.
        std::system(("rm -rf '" + tempDir + "'").c_str());
    }

    // Starts the simulator with stdin and stdout on pipes and reads its device line.
    void Start(std::vector<std::string> args) {
        int in[2];
        int out[2];
        // O_CLOEXEC keeps the test's ends of the pipes out of the child; the dup2 copies onto fds
        // 0 and 1 lose that flag, so only those survive exec. Without it the child would hold its
        // own stdin's write end and never see end of input.
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        args.insert(args.begin(), TRANSLATOR_SIM_PATH);
        std::vector<char*> argv;
        // argv points into the strings of the by-value args, which stay alive until posix_spawn
        // returns.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid, TRANSLATOR_SIM_PATH, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes the child's ends, so that closing toSim later gives the child end of
        // input.
        close(in[0]);
        close(out[1]);
        toSim = in[1];
        fromSim = out[0];
        const std::string first = ReadOutputLine();
        // The simulator's first stdout line is "device: " (8 characters) followed by the slave
        // path, which is kept in device.
        ASSERT_EQ(first.compare(0, 8, "device: "), 0) << first;
        device = first.substr(8);
    }

    // Reads one byte at a time so nothing after the newline is consumed; the whole call is bounded
    // to 5 s and returns whatever partial line it has on time-out or end of file.
    std::string ReadOutputLine() {
        std::string line;
        char c = 0;
        const auto start = Clock::now();
        while (MillisSince(start) < 5000 && WaitReadable(fromSim, 5000 - MillisSince(start)) &&
               read(fromSim, &c, 1) == 1) {
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }

    void OpenSlave(const std::string& path) {
        // O_NOCTTY keeps the slave from becoming the test's controlling terminal, and O_NONBLOCK
        // means a read after poll cannot hang.
        slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(slave, 0) << path << ": " << std::strerror(errno);
        termios settings{};
        ASSERT_EQ(tcgetattr(slave, &settings), 0);
        // Raw mode turns off echo, line editing and CR/NL translation, so telegrams ending in "\r"
        // and the replies pass byte for byte.
        cfmakeraw(&settings);
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &settings), 0);
    }

    void Send(const std::string& telegram) {
        // The whole telegram must go in a single write.
        ASSERT_EQ(write(slave, telegram.data(), telegram.size()), static_cast<ssize_t>(telegram.size()));
    }

    // Reads until count bytes, one of the end marks, or the time-out.
    std::string Read(std::size_t count, std::vector<std::string> marks = {}, long timeoutMs = 3000) {
        std::string got;
        const auto start = Clock::now();
        while (got.size() < count && MillisSince(start) < timeoutMs) {
            if (!WaitReadable(slave, timeoutMs - MillisSince(start))) break;
            char c = 0;
            if (read(slave, &c, 1) != 1) break;
            got += c;
            for (const std::string& mark : marks) {
                if (got.size() >= mark.size() && got.compare(got.size() - mark.size(), mark.size(), mark) == 0)
                    return got;
            }
        }
        return got;
    }

    // Reads count bytes (or until the time-out) with reads as large as the
    // buffer, as soon as anything is readable; the size of every read.
    std::vector<std::size_t> ReadChunks(std::size_t count, long timeoutMs = 3000) {
        std::vector<std::size_t> sizes;
        std::size_t total = 0;
        const auto start = Clock::now();
        while (total < count && MillisSince(start) < timeoutMs) {
            if (!WaitReadable(slave, timeoutMs - MillisSince(start))) break;
            char buffer[1024];
            const ssize_t got = read(slave, buffer, sizeof buffer);
            if (got <= 0) break;
            sizes.push_back(static_cast<std::size_t>(got));
            total += static_cast<std::size_t>(got);
        }
        return sizes;
    }

    std::string Exchange(const std::string& telegram, std::size_t count) {
        Send(telegram);
        return Read(count);
    }

    // Exit status after up to timeoutMs, or -1.
    int WaitForExit(long timeoutMs) {
        const auto start = Clock::now();
        while (MillisSince(start) < timeoutMs) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10000);
        }
        return -1;
    }

    // Ends the simulator through its standard input and waits for it.
    int Finish() {
        close(toSim);
        toSim = -1;
        if (slave >= 0) close(slave);
        slave = -1;
        return WaitForExit(5000);
    }

    // Reads a whole monitor (the list reply and its five pages).
    std::string ReadMonitor(const std::string& unit) {
        // The list reply is 430 bytes; then each of the five "\r" telegrams brings one page, which
        // ends in "<enter>", or in "\r*" for the last page.
        std::string text = Exchange("list f02,s" + unit + "\r", 430);
        for (int page = 1; page <= 5; ++page) {
            Send("\r");
            text += Read(3000, {"<enter>", "\r*"});
        }
        return text;
    }

    static std::string FileText(const std::string& path) {
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }

    void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

    bool Exists(const std::string& path) {
        struct stat status {};
        // lstat does not follow a symbolic link, so the link itself is checked even when its
        // target is gone.
        return lstat(path.c_str(), &status) == 0;
    }

    std::string tempDir;
    std::string device;
    pid_t pid = -1;
    int toSim = -1;
    int fromSim = -1;
    int slave = -1;
};

TEST_F(SimulatorRun, LogsOnAndReadsTheMonitorThroughTheSlave) {
    const std::string link = tempDir + "/ttyV0";
    const std::string transcript = tempDir + "/sim.log";
    Start({"--link", link, "--transcript", transcript, "--exit-on-stdin-eof"});
    EXPECT_EQ(device.compare(0, 9, "/dev/pts/"), 0) << device;
    // With --link the second stdout line names the link path, which the test then opens in place
    // of the device.
    EXPECT_EQ(ReadOutputLine(), "link: " + link);
    OpenSlave(link);

    // access is answered with 20 bytes and logoff with 11.
    EXPECT_EQ(Exchange("access\r", 20).size(), 20u);
    const std::string list = Exchange("list f02,s01\r", 430);
    ASSERT_EQ(list.size(), 430u);
    EXPECT_NE(list.find("MONITOR UNIT"), std::string::npos);
    std::string collected = list;
    for (int page = 1; page <= 5; ++page) {
        Send("\r");
        const std::string text = Read(3000, {"<enter>", "\r*"});
        ASSERT_TRUE(text.size() >= 2) << page;
        if (page < 5) {
            EXPECT_EQ(text.substr(text.size() - 7), "<enter>") << page;
        } else {
            EXPECT_EQ(text.substr(text.size() - 2), "\r*");
        }
        collected += text;
    }
    // All five pages, together with the 430-byte list reply, fit within 3000 bytes.
    EXPECT_LE(collected.size(), 3000u);
    EXPECT_NE(collected.find("P76 UNIT ADDRESS"), std::string::npos);
    EXPECT_EQ(Exchange("logoff\r", 11).size(), 11u);

    close(toSim);
    toSim = -1;
    EXPECT_EQ(WaitForExit(5000), 0);
    EXPECT_FALSE(Exists(link));
    std::stringstream log;
    log << std::ifstream(transcript).rdbuf();
    // Transcript lines name the direction and byte count and quote the data with escapes:
    // "access\r" is 7 bytes.
    EXPECT_NE(log.str().find("DTE    7 \"access\\r\""), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("DCE  430 "), std::string::npos);
    EXPECT_NE(log.str().find("standard input closed"), std::string::npos);
}

TEST_F(SimulatorRun, XlRetriesAListAfterAShortReply) {
    // The xl kind needs a logon with password digit 4, then "open link" and the link password k4w
    // before list is answered.
    Start({"--kind", "1", "--password", "4", "--fault", "list:short:5:once", "--exit-on-stdin-eof"});
    OpenSlave(device);
    const std::string prompt = Exchange("logon\r", 23);
    EXPECT_NE(prompt.find("PLEASE ENTER PASSWORD"), std::string::npos) << prompt;
    EXPECT_EQ(Exchange("4\r", 41).size(), 41u);
    EXPECT_EQ(Exchange("open link 00,01\r", 74).size(), 74u);
    EXPECT_EQ(Exchange("k4w\r", 40).size(), 40u);
    Send("list f02,s02\r");
    // The once-only short fault drops 5 of the 430 bytes, so a 500 ms read gets 425, and the retry
    // that follows gets the full reply.
    EXPECT_EQ(Read(430, {}, 500).size(), 425u);
    EXPECT_EQ(Exchange("list f02,s02\r", 430).size(), 430u);
}

TEST_F(SimulatorRun, StopsCleanlyOnSigtermAndRemovesItsLink) {
    const std::string link = tempDir + "/ttyV1";
    // Without --exit-on-stdin-eof, only the signal ends this run.
    Start({"--link", link});
    ASSERT_TRUE(Exists(link));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(5000), 0);
    EXPECT_FALSE(Exists(link));
}

TEST_F(SimulatorRun, EndsWhenIdle) {
    // No slave is opened and nothing is sent, so after 1 idle second the simulator exits with
    // status 0 on its own.
    Start({"--idle-exit", "1"});
    EXPECT_EQ(WaitForExit(5000), 0);
}

TEST_F(SimulatorRun, HangupFaultDropsTheLine) {
    // Without --exit-on-stdin-eof, the simulator must exit on its own once the hangup fault has
    // dropped the line.
    Start({"--fault", "list:hangup"});
    OpenSlave(device);
    EXPECT_EQ(Exchange("access\r", 20).size(), 20u);
    Send("list f02,s01\r");
    pollfd p{slave, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 3000), 0);
    EXPECT_NE(p.revents & (POLLHUP | POLLERR), 0);
    char c = 0;
    // After the hang-up a read returns 0 or -1, never a byte.
    EXPECT_LE(read(slave, &c, 1), 0);
    EXPECT_EQ(WaitForExit(5000), 0);
}

TEST_F(SimulatorRun, BabbleKeepsTheLineBusyUntilTheNextTelegram) {
    Start({"--fault", "page:babble:5000:once", "--exit-on-stdin-eof"});
    OpenSlave(device);
    EXPECT_EQ(Exchange("access\r", 20).size(), 20u);
    EXPECT_EQ(Exchange("list f02,s01\r", 430).size(), 430u);
    Send("\r");
    // The first page is 464 bytes: its "<enter>" starts at offset 457.
    EXPECT_EQ(Read(3000, {"<enter>"}).substr(457), "<enter>");
    // The babble fault follows the page with '~' bytes for as long as 300 ms allows.
    const std::string noise = Read(100000, {}, 300);
    EXPECT_GT(noise.size(), 20u);
    EXPECT_EQ(noise.find_first_not_of('~'), std::string::npos);
    // The next telegram stops the noise; page 2 arrives normally and, because the fault fired
    // once, nothing more follows within 200 ms.
    Send("\r");
    const std::string page2 = Read(3000, {"<enter>"});
    EXPECT_EQ(page2.substr(page2.size() - 7), "<enter>");
    EXPECT_EQ(Read(100, {}, 200), "");
}

TEST_F(SimulatorRun, BaudRatePacesTheReply) {
    Start({"--baud", "9600", "--exit-on-stdin-eof"});
    OpenSlave(device);
    EXPECT_EQ(Exchange("access\r", 20).size(), 20u);
    const auto start = Clock::now();
    EXPECT_EQ(Exchange("list f02,s01\r", 430).size(), 430u);
    // 430 bytes of 10 bits at 9600 baud take about 450 ms.
    const long took = MillisSince(start);
    // 300 ms leaves room below the roughly 450 ms the line needs, so the check proves pacing
    // without being sensitive to scheduling.
    EXPECT_GE(took, 300);
    EXPECT_LT(took, 3000);
}

// The transcript without its first line (the device) and its time column.
std::string WithoutTimes(const std::string& transcript) {
    std::stringstream in(transcript);
    std::string line;
    std::string kept;
    std::getline(in, line);
    // The time is the first field after any leading spaces; everything from the next space on is
    // kept, so "  0.120 DTE    7 ..." becomes " DTE    7 ...". A line with no space after the
    // field is kept whole.
    while (std::getline(in, line)) {
        const std::size_t time = line.find_first_not_of(' ');
        const std::size_t rest = time == std::string::npos ? std::string::npos : line.find(' ', time);
        kept += (rest == std::string::npos ? line : line.substr(rest)) + "\n";
    }
    return kept;
}

TEST_F(SimulatorRun, ASeedRepeatsARunByteForByte) {
    const std::string scenario = tempDir + "/plant.toml";
    // Three generated points: a random walk and a sine on unit 1, and a toggle on point 27 of unit
    // 2.
    WriteFile(scenario,
              "[[point]]\npoint = 1\ngenerator = \"random-walk\"\nmin = 40\nmax = 50\nstep = 2\n"
              "[[point]]\npoint = 4\ngenerator = \"sine\"\nmin = 80\nmax = 90\nperiod = 7\n"
              "[[point]]\nunit = 2\npoint = 27\ngenerator = \"toggle\"\nperiod = 3\n");
    std::vector<std::string> runs;
    std::vector<std::string> monitors;
    for (int run = 0; run < 3; ++run) {
        const std::string transcript = tempDir + "/run" + std::to_string(run) + ".log";
        // Runs 0 and 1 share seed 99 and run 2 uses 100; the extra fault fires with probability
        // 0.4, so it also depends on the seed.
        Start({"--seed", run < 2 ? "99" : "100", "--scenario", scenario, "--fault", "list:extra:3:p=0.4",
               "--transcript", transcript, "--exit-on-stdin-eof"});
        OpenSlave(device);
        EXPECT_EQ(Exchange("access\r", 20).size(), 20u);
        std::string seen;
        // Six monitors, alternating between units 01 and 02.
        for (int read = 0; read < 6; ++read) seen += ReadMonitor(read % 2 == 0 ? "01" : "02");
        EXPECT_EQ(Exchange("logoff\r", 11).size(), 11u);
        ASSERT_EQ(Finish(), 0);
        // The first transcript line is dropped because each run gets its own pseudo-terminal path;
        // times are dropped because real timing varies.
        runs.push_back(WithoutTimes(FileText(transcript)));
        monitors.push_back(seen);
    }
    EXPECT_NE(FileText(tempDir + "/run0.log").find(", seed 99\n"), std::string::npos) << "the seed is named";
    EXPECT_NE(runs[0].find("fault list:extra:3:p=0.4"), std::string::npos) << runs[0];
    // The monitor's clock starts from the run's own zero, not the wall clock, which lets two
    // seeded runs match.
    EXPECT_NE(runs[0].find("MONITOR UNIT 01         00:00:01"), std::string::npos) << "the run's own clock";
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_EQ(monitors[1], monitors[0]);
    EXPECT_NE(runs[2], runs[0]) << "another seed, other values";
}

TEST_F(SimulatorRun, TheStateFileKeepsWritesAcrossRuns) {
    const std::string state = tempDir + "/sim-state.toml";
    Start({"--state", state, "--exit-on-stdin-eof"});
    OpenSlave(device);
    EXPECT_EQ(Exchange("access\r", 20).size(), 20u);
    // The state file is absent until the first write.
    EXPECT_FALSE(Exists(state)) << "nothing written yet";
    // This write puts 45.50 in unit 2's setpoint, which shows up in the monitor below as "P38 LCHW
    // SETPOINT 45.5 F".
    EXPECT_EQ(Exchange("f01s02p09e45.50e\r", 36).size(), 36u);
    EXPECT_EQ(Exchange("f01s02p01e0e\r", 36).size(), 36u);  // unit 2 stops
    ASSERT_EQ(Finish(), 0);
    // The file is written by the time the simulator exits, with 45.5 first among the setpoints,
    // and leaves no ".tmp" file behind.
    EXPECT_NE(FileText(state).find("setpoints = [45.5, "), std::string::npos) << FileText(state);
    EXPECT_FALSE(Exists(state + ".tmp"));

    // A second run reads the same file and shows both the setpoint and the stop in unit 2's
    // monitor.
    Start({"--state", state, "--exit-on-stdin-eof"});
    OpenSlave(device);
    EXPECT_EQ(Exchange("access\r", 20).size(), 20u);
    const std::string monitor = ReadMonitor("02");
    const std::size_t setpoint = monitor.find("P38 LCHW SETPOINT");
    ASSERT_NE(setpoint, std::string::npos) << monitor;
    EXPECT_NE(monitor.substr(setpoint, 32).find(" 45.5 F"), std::string::npos) << monitor.substr(setpoint, 32);
    EXPECT_NE(monitor.find("STOPPED"), std::string::npos);
    ASSERT_EQ(Finish(), 0);

    WriteFile(state, "[[unit]]\nnumber = 1\nsetpoints = [45.0]\n");
    const std::string command = std::string(TRANSLATOR_SIM_PATH) + " --state " + state + " 2>" + tempDir + "/err";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
    EXPECT_EQ(FileText(tempDir + "/err"), "translator-sim: " + state + ":3: 'setpoints' takes two numbers\n");
}

TEST_F(SimulatorRun, AReplayAnswersAsRecordedAndMismatchesAsItsPolicySays) {
    const std::string recording = tempDir + "/site.log";
    // A fixed seed makes the recording repeatable; the replay runs below are given no seed.
    Start({"--seed", "1", "--transcript", recording, "--exit-on-stdin-eof"});
    OpenSlave(device);
    const std::string access = Exchange("access\r", 20);
    const std::string monitor = ReadMonitor("01");
    ASSERT_EQ(Finish(), 0);

    // Without --seed the replay's own clock would differ: the monitor must come from the recording.
    const std::string silentLog = tempDir + "/silent.log";
    Start({"--replay", recording, "--transcript", silentLog, "--exit-on-stdin-eof"});
    OpenSlave(device);
    EXPECT_EQ(Exchange("access\r", 20), access);
    Send("list f02,s02\r");  // recorded: s01
    // With the default policy, a mismatched telegram gets no reply at all and is noted in the
    // transcript, while the recorded telegram still gets the recorded monitor.
    EXPECT_EQ(Read(1000, {}, 300), "");
    EXPECT_EQ(ReadMonitor("01"), monitor);
    ASSERT_EQ(Finish(), 0);
    EXPECT_NE(FileText(silentLog).find("replay: \"list f02,s02\\r\" does not match; expected \"list f02,s01\\r\""),
              std::string::npos)
        << FileText(silentLog);

    // With the simulate policy, the mismatched list is answered by the simulation, for unit 02.
    Start({"--replay", recording, "--replay-mismatch", "simulate", "--exit-on-stdin-eof"});
    OpenSlave(device);
    EXPECT_EQ(Exchange("access\r", 20), access);
    const std::string other = Exchange("list f02,s02\r", 430);
    EXPECT_NE(other.find("MONITOR UNIT 02"), std::string::npos) << other;
    ASSERT_EQ(Finish(), 0);
}

TEST_F(SimulatorRun, ABadScenarioIsRefusedBeforeTheLineOpens) {
    const std::string scenario = tempDir + "/plant.toml";
    WriteFile(scenario, "[[point]]\npoint = 1\ngenerator = \"sine\"\nmin = 1\nmax = 2\n");
    const std::string command = std::string(TRANSLATOR_SIM_PATH) + " --scenario " + scenario + " 2>" + tempDir + "/err";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
    EXPECT_EQ(FileText(tempDir + "/err"), "translator-sim: " + scenario + ":1: 'period' is missing\n");
}

// One delivery mode with the baud it runs at, the size of its chunks, and the earliest time the
// last one may arrive.
struct DeliveryCase {
    const char* delivery;
    long baud;
    std::size_t chunk;  // bytes of a whole chunk
    long dueMicros;     // when the last chunk is handed over, after the telegram
};

// SimulatorRun's fixture driven by one DeliveryCase per instance.
class DeliveryRun : public SimulatorRun, public ::testing::WithParamInterface<DeliveryCase> {};

// The reader sees the reply in the delivery's chunks (several together when
// it reads late): about one read per chunk, most of them of whole chunks,
// where a byte-by-byte line would wake it for nearly every byte. And never
// sooner than the line allows: byte i of the
// 430-byte list reply is in i byte times after the telegram, and the last,
// partial chunk waits for the FIFO's silence of 4 byte times, or for the USB
// latency timer started by the chunk's first byte (byte 372).
TEST_P(DeliveryRun, HandsTheReplyOverInItsChunks) {
    const DeliveryCase c = GetParam();
    Start({"--baud", std::to_string(c.baud), "--delivery", c.delivery, "--exit-on-stdin-eof"});
    OpenSlave(device);
    EXPECT_EQ(Exchange("access\r", 20).size(), 20u);
    Send("list f02,s01\r");
    const auto start = Clock::now();
    const std::vector<std::size_t> sizes = ReadChunks(430, 10000);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    std::string shown;
    std::size_t total = 0;
    std::size_t whole = 0;  // reads of whole chunks, one or several
    for (std::size_t size : sizes) {
        shown += " " + std::to_string(size);
        total += size;
        // A read spanning several whole chunks, such as 28 bytes of 14-byte chunks, also counts as
        // whole.
        whole += size % c.chunk == 0 ? 1 : 0;
    }
    SCOPED_TRACE("reads of" + shown);
    EXPECT_EQ(total, 430u);
    // The pseudo-terminal may now and then pass a chunk on in two pieces.
    const std::size_t chunks = (430 + c.chunk - 1) / c.chunk;
    EXPECT_LE(sizes.size(), chunks + 3);
    // At least about half the reads must be whole chunks.
    EXPECT_GE(whole * 2, sizes.size() - 1);
    // 1 ms of slack below the due time allows for timer granularity.
    EXPECT_GE(took, c.dueMicros - 1000);
}

INSTANTIATE_TEST_SUITE_P(Modes, DeliveryRun,
                         ::testing::Values(DeliveryCase{"uart", 9600, 14, 433 * 10000000L / 9600},
                                           DeliveryCase{"uart:16", 19200, 16, 433 * 10000000L / 19200},
                                           DeliveryCase{"usb", 57600, 62, 372 * 10000000L / 57600 + 16000}));

}  // namespace
