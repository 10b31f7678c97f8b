// translator-sim: answers a chiller driver as its protocol translator would,
// on a pseudo-terminal or a serial device. See --help.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "options.h"
#include "session.h"

namespace {

// Started with standard input, output or error closed, the simulator would get
// its pseudo-terminal or transcript on that descriptor, and its messages would
// go onto the line or into the transcript. /dev/null stands in for each closed
// one for the whole run.
void ReserveStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // cppcheck-suppress resourceLeak
        const int opened = open("/dev/null", O_RDONLY);
        if (opened != fd && opened >= 0) close(opened);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ReserveStandardStreams();
    translator_sim::Options options;
    std::string error;
    if (!translator_sim::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "translator-sim: %s\n", error.c_str());
        return 2;
    }
    if (options.version) {
        std::printf("translator-sim %s\n", VOREV_VERSION);
        return 0;
    }
    if (options.help) {
        std::fputs(translator_sim::HelpText().c_str(), stdout);
        return 0;
    }
    return translator_sim::RunSession(options, stdout);
}
