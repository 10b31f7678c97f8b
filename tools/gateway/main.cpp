// vorev-gateway: every chiller station of a configuration file polled
// through the driver and served on Modbus TCP.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config.h"
#include "console.h"
#include "modbus_map.h"
#include "modbus_server.h"
#include "platform.h"
#include "program_name.h"
#include "station_worker.h"

namespace {

// Exit statuses following the sysexits.h values: 64 usage, 78 configuration, 69 service
// unavailable.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 64;
constexpr int kExitConfig = 78;
constexpr int kExitStart = 69;

// Set by the signal handler, and read by the station workers and the Modbus accept loop. Being
// atomic, the handler's write is seen by the other threads.
std::atomic<bool> g_stop{false};

void OnStop(int) { g_stop = true; }

// SIGTERM and SIGINT only raise the stop flag, so every loop ends on its own. SIGPIPE is ignored
// so that a write to a vanished client returns an error instead of killing the process.
void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

const char kUsage[] =
    "Usage: vorev-gateway CONFIG.toml          poll the stations and serve Modbus TCP\n"
    "       vorev-gateway --check CONFIG.toml  check the configuration, open nothing\n"
    "       vorev-gateway --print-map CONFIG.toml  the Modbus map as CSV\n"
    "The example configuration is gateway-example.toml among the documents.\n";

// Changes to init_dir first, so relative init files of the stations resolve there. Stations are
// prepared in file order. A failing one is kept in the list before ending, so EndStation runs on
// it and on every station prepared before it.
int Run(const gateway::GatewayConfig& config) {
    using namespace gateway;
    if (!config.initDir.empty() && chdir(config.initDir.c_str()) != 0) {
        lumhost::Message("cannot change to init_dir " + config.initDir + ": " + std::strerror(errno));
        return kExitStart;
    }
    std::vector<std::unique_ptr<StationRuntime>> stations;
    for (const StationConfig& station : config.stations) {
        auto runtime = std::make_unique<StationRuntime>();
        runtime->config = station;
        const bool prepared = PrepareStation(config, *runtime);
        stations.push_back(std::move(runtime));
        if (!prepared) {
            for (auto& done : stations) lumhost::EndStation(done->session);
            return kExitStart;
        }
    }
    // Installed only after every station is prepared, so a signal during preparation still ends
    // the process as usual.
    InstallStopSignals();
    for (const auto& station : stations) StartStation(*station, config.pollSeconds, g_stop);
    const bool served = ServeModbus(config, stations, g_stop);
    // Needed when ServeModbus returns false because it could not listen: the workers would
    // otherwise keep polling and the joins below would never return.
    g_stop = true;
    for (const auto& station : stations) JoinStation(*station);
    lumhost::Message("every station ended");
    return served ? kExitOk : kExitStart;
}

}  // namespace

// Accepts exactly one bare FILE (not starting with "--"), or "--check FILE", or "--print-map
// FILE". "--help" prints the usage to stdout and exits 0. Anything else prints it to stderr and
// exits 64. --check and --print-map only load and check the file; they open no device or socket.
int main(int argc, char** argv) {
    lumhost::SetProgramName(lumhost::ProgramNameFrom(argc > 0 ? argv[0] : nullptr, "vorev-gateway"));
    lumhost::ReserveStandardStreams();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string mode;
    std::string file;
    if (arguments.size() == 1 && arguments[0] != "--help" && arguments[0].rfind("--", 0) != 0) {
        file = arguments[0];
    } else if (arguments.size() == 2 && (arguments[0] == "--check" || arguments[0] == "--print-map")) {
        mode = arguments[0];
        file = arguments[1];
    } else {
        const bool help = arguments.size() == 1 && arguments[0] == "--help";
        std::fputs(kUsage, help ? stdout : stderr);
        return help ? kExitOk : kExitUsage;
    }
    gateway::GatewayConfig config;
    std::string error;
    if (!gateway::LoadConfig(file, config, error)) {
        lumhost::Message(error);
        return kExitConfig;
    }
    if (mode == "--check") {
        std::printf("%s: %zu station(s), Modbus TCP on %s:%d\n", file.c_str(), config.stations.size(),
                    config.listenHost.c_str(), config.listenPort);
        return kExitOk;
    }
    if (mode == "--print-map") {
        std::fputs(gateway::MapCsv(config).c_str(), stdout);
        // The flush result is checked so that a failed write to stdout, such as a closed pipe,
        // gives a non-zero status.
        return std::fflush(stdout) == 0 ? kExitOk : kExitStart;
    }
    return Run(config);
}
