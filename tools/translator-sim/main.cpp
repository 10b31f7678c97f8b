// translator-sim: answers a chiller driver as its protocol translator would,
// on a pseudo-terminal or a serial device. See --help.
#include <cstdio>
#include <string>

#include "options.h"
#include "session.h"

int main(int argc, char** argv) {
    translator_sim::Options options;
    std::string error;
    if (!translator_sim::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "translator-sim: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(translator_sim::HelpText().c_str(), stdout);
        return 0;
    }
    return translator_sim::RunSession(options, stdout);
}
