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

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

long MillisSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Waits up to timeoutMs for fd to become readable; false on time-out or hang-up without data.
bool WaitReadable(int fd, long timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(timeoutMs)) > 0 && (p.revents & POLLIN) != 0;
}

class SimulatorRun : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/translator_sim_run_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        tempDir = dir;
    }

    void TearDown() override {
        if (slave >= 0) close(slave);
        if (toSim >= 0) close(toSim);
        if (fromSim >= 0) close(fromSim);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::system(("rm -rf '" + tempDir + "'").c_str());
    }

    // Starts the simulator with stdin and stdout on pipes and reads its device line.
    void Start(std::vector<std::string> args) {
        int in[2];
        int out[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        args.insert(args.begin(), TRANSLATOR_SIM_PATH);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid, TRANSLATOR_SIM_PATH, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toSim = in[1];
        fromSim = out[0];
        const std::string first = ReadOutputLine();
        ASSERT_EQ(first.compare(0, 8, "device: "), 0) << first;
        device = first.substr(8);
    }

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
        slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(slave, 0) << path << ": " << std::strerror(errno);
        termios settings{};
        ASSERT_EQ(tcgetattr(slave, &settings), 0);
        cfmakeraw(&settings);
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &settings), 0);
    }

    void Send(const std::string& telegram) {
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

    bool Exists(const std::string& path) {
        struct stat status {};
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
    EXPECT_EQ(ReadOutputLine(), "link: " + link);
    OpenSlave(link);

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
    EXPECT_LE(collected.size(), 3000u);
    EXPECT_NE(collected.find("P76 UNIT ADDRESS"), std::string::npos);
    EXPECT_EQ(Exchange("logoff\r", 11).size(), 11u);

    close(toSim);
    toSim = -1;
    EXPECT_EQ(WaitForExit(5000), 0);
    EXPECT_FALSE(Exists(link));
    std::stringstream log;
    log << std::ifstream(transcript).rdbuf();
    EXPECT_NE(log.str().find("DTE    7 \"access\\r\""), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("DCE  430 "), std::string::npos);
    EXPECT_NE(log.str().find("standard input closed"), std::string::npos);
}

TEST_F(SimulatorRun, XlRetriesAListAfterAShortReply) {
    Start({"--kind", "1", "--password", "4", "--fault", "list:short:5:once", "--exit-on-stdin-eof"});
    OpenSlave(device);
    const std::string prompt = Exchange("logon\r", 23);
    EXPECT_NE(prompt.find("PLEASE ENTER PASSWORD"), std::string::npos) << prompt;
    EXPECT_EQ(Exchange("4\r", 41).size(), 41u);
    EXPECT_EQ(Exchange("open link 00,01\r", 74).size(), 74u);
    EXPECT_EQ(Exchange("k4w\r", 40).size(), 40u);
    Send("list f02,s02\r");
    EXPECT_EQ(Read(430, {}, 500).size(), 425u);
    EXPECT_EQ(Exchange("list f02,s02\r", 430).size(), 430u);
}

TEST_F(SimulatorRun, StopsCleanlyOnSigtermAndRemovesItsLink) {
    const std::string link = tempDir + "/ttyV1";
    Start({"--link", link});
    ASSERT_TRUE(Exists(link));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(5000), 0);
    EXPECT_FALSE(Exists(link));
}

TEST_F(SimulatorRun, EndsWhenIdle) {
    Start({"--idle-exit", "1"});
    EXPECT_EQ(WaitForExit(5000), 0);
}

TEST_F(SimulatorRun, HangupFaultDropsTheLine) {
    Start({"--fault", "list:hangup"});
    OpenSlave(device);
    EXPECT_EQ(Exchange("access\r", 20).size(), 20u);
    Send("list f02,s01\r");
    pollfd p{slave, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 3000), 0);
    EXPECT_NE(p.revents & (POLLHUP | POLLERR), 0);
    char c = 0;
    EXPECT_LE(read(slave, &c, 1), 0);
    EXPECT_EQ(WaitForExit(5000), 0);
}

TEST_F(SimulatorRun, BabbleKeepsTheLineBusyUntilTheNextTelegram) {
    Start({"--fault", "page:babble:5000:once", "--exit-on-stdin-eof"});
    OpenSlave(device);
    EXPECT_EQ(Exchange("access\r", 20).size(), 20u);
    EXPECT_EQ(Exchange("list f02,s01\r", 430).size(), 430u);
    Send("\r");
    EXPECT_EQ(Read(3000, {"<enter>"}).substr(457), "<enter>");
    const std::string noise = Read(100000, {}, 300);
    EXPECT_GT(noise.size(), 20u);
    EXPECT_EQ(noise.find_first_not_of('~'), std::string::npos);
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
    EXPECT_GE(took, 300);
    EXPECT_LT(took, 3000);
}

struct DeliveryCase {
    const char* delivery;
    long baud;
    std::size_t chunk;  // bytes of a whole chunk
    long dueMicros;     // when the last chunk is handed over, after the telegram
};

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
        whole += size % c.chunk == 0 ? 1 : 0;
    }
    SCOPED_TRACE("reads of" + shown);
    EXPECT_EQ(total, 430u);
    // The pseudo-terminal may now and then pass a chunk on in two pieces.
    const std::size_t chunks = (430 + c.chunk - 1) / c.chunk;
    EXPECT_LE(sizes.size(), chunks + 3);
    EXPECT_GE(whole * 2, sizes.size() - 1);
    EXPECT_GE(took, c.dueMicros - 1000);
}

INSTANTIATE_TEST_SUITE_P(Modes, DeliveryRun,
                         ::testing::Values(DeliveryCase{"uart", 9600, 14, 433 * 10000000L / 9600},
                                           DeliveryCase{"uart:16", 19200, 16, 433 * 10000000L / 19200},
                                           DeliveryCase{"usb", 57600, 62, 372 * 10000000L / 57600 + 16000}));

}  // namespace
