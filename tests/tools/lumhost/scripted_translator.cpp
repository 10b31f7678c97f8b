// A translator that answers from a script, on a pseudo-terminal of its own,
// for answers translator-sim never gives (bytes at another baud rate):
//   scripted-translator [TELEGRAM=REPLY]...
// Prints "device: PATH", then answers each telegram (bytes up to a carriage
// return) that begins with TELEGRAM by REPLY (\r, \n and \xHH escapes) and
// leaves every other one unanswered. Ends when standard input closes, or
// after 60 s.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Unescaped(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            bytes += text[i];
            continue;
        }
        const char kind = text[++i];
        if (kind == 'r') bytes += '\r';
        if (kind == 'n') bytes += '\n';
        if (kind == '\\') bytes += '\\';
        if (kind == 'x' && i + 2 < text.size()) {
            bytes += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> script;
    for (int i = 1; i < argc; ++i) {
        const std::string rule = argv[i];
        const std::size_t equals = rule.find('=');
        if (equals == std::string::npos) return 64;
        script.emplace_back(Unescaped(rule.substr(0, equals)), Unescaped(rule.substr(equals + 1)));
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) return 1;
    // Holding the device open keeps the master from hanging up before and
    // between the driver's opens; raw, so that nothing is echoed.
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios raw{};
    if (slave < 0 || tcgetattr(slave, &raw) != 0) return 1;
    cfmakeraw(&raw);
    if (tcsetattr(slave, TCSANOW, &raw) != 0) return 1;
    std::printf("device: %s\n", ptsname(master));
    std::fflush(stdout);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string telegram;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd waiting[2] = {{master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(waiting, 2, 100) < 0) continue;
        if ((waiting[1].revents & (POLLIN | POLLHUP)) != 0) {
            char byte = 0;
            if (read(STDIN_FILENO, &byte, 1) <= 0) break;
        }
        if ((waiting[0].revents & POLLIN) == 0) continue;
        char byte = 0;
        if (read(master, &byte, 1) != 1) continue;
        telegram += byte;
        if (byte != '\r') continue;
        for (const auto& [start, reply] : script) {
            if (telegram.compare(0, start.size(), start) != 0) continue;
            if (write(master, reply.data(), reply.size()) < 0) return 1;
            break;
        }
        telegram.clear();
    }
    close(slave);
    close(master);
    return 0;
}
