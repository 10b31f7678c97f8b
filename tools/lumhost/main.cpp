// lumhost: drives the vorev library the way a process-control host does.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "cp437.h"
#include "vorev/lum.h"

namespace {

int g_verbosity = 0;

using LumMainFunction = std::int32_t (*)(DriverRequest*);

std::string DefaultLibraryPath() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "libvorev.so";
    self[length] = '\0';
    std::string path(self);
    return path.substr(0, path.rfind('/') + 1) + "libvorev.so";
}

void Usage(std::FILE* out) {
    std::fputs(
        "usage: lumhost [--library PATH] [-v] COMMAND\n"
        "\n"
        "Drives the vorev serial driver library as a host does.\n"
        "\n"
        "commands:\n"
        "  info     show the driver's identity, banner and default line settings\n"
        "\n"
        "options:\n"
        "  --library PATH  the driver library (default: libvorev.so beside lumhost)\n"
        "  -v              show the driver's log lines with their level\n"
        "  -h, --help      this text\n"
        "\n"
        "example:\n"
        "  lumhost info\n",
        out);
}

int ShowInfo(LumMainFunction lumMain) {
    DriverInfo info{};
    DriverRequest request{nullptr, LUM_GET_DRIVER_INFO, 0, 0, &info};
    const std::int32_t result = lumMain(&request);
    if (result != LUM_DONE) {
        std::fprintf(stderr, "lumhost: the driver refused GetDriverInfo (result %d)\n", result);
        return 3;
    }
    std::printf("%s\n", Cp437ToUtf8(info.banner).c_str());
    std::printf("equipment:      %s\n", info.equipmentName);
    std::printf("station block:  %d bytes\n", info.contextSize);
    std::printf("default line:   %u baud, %u data bits, stop bits code %u, parity code %u\n", info.defaultBaud,
                info.defaultDataBits, info.defaultStopBits, info.defaultParity);
    return 0;
}

}  // namespace

// The driver's log: a host exports err(level, format, ...).
extern "C" __attribute__((visibility("default"), format(printf, 2, 3))) int err(int level, const char* format, ...);

extern "C" int err(int level, const char* format, ...) {
    if (g_verbosity == 0) return 0;
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "[%2d] %s\n", level, line);
    return 0;
}

int main(int argc, char** argv) {
    std::string library = DefaultLibraryPath();
    std::string command;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            Usage(stdout);
            return 0;
        } else if (arg == "-v") {
            ++g_verbosity;
        } else if (arg == "--library" && i + 1 < argc) {
            library = argv[++i];
        } else if (command.empty() && arg[0] != '-') {
            command = arg;
        } else {
            std::fprintf(stderr, "lumhost: unknown argument '%s'\n", arg.c_str());
            Usage(stderr);
            return 64;
        }
    }
    if (command.empty()) command = "info";

    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "lumhost: cannot load the driver library: %s\n", dlerror());
        return 4;
    }
    auto lumMain = reinterpret_cast<LumMainFunction>(dlsym(handle, "LumMain"));
    if (lumMain == nullptr) {
        std::fprintf(stderr, "lumhost: %s does not export LumMain\n", library.c_str());
        return 4;
    }
    if (command == "info") return ShowInfo(lumMain);
    std::fprintf(stderr, "lumhost: unknown command '%s'\n", command.c_str());
    Usage(stderr);
    return 64;
}
