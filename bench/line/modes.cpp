// Block reads against the line-time limit in each delivery mode of the
// simulator (how the bytes of a reply reach the reader: one by one, in UART
// FIFO bursts, in USB adapter packets, or pages whose length varies from read
// to read), per baud rate and translator kind. Beside each driver station a
// floor reader (floor_reader.h) reads the same kind of line in the same mode:
// what the delivery itself costs shows in its figures, so where a mode puts
// the target out of every reader's reach the floor proves it.
#include <memory>
#include <string>
#include <vector>

#include "floor_reader.h"
#include "line_time.h"
#include "measure.h"
#include "parts.h"
#include "report.h"
#include "simulated_station.h"

namespace vorev_line {
namespace {

constexpr std::int32_t kTimeoutUnits = 100;
constexpr double kRatioTarget = 1.01;
constexpr double kFloorMarginTarget = 0.005;
constexpr int kFirstStation = 40;
// A block read is the list reply and five pages: six paced replies.
constexpr std::uint32_t kRepliesPerBlockRead = 6;

struct Mode {
    std::string delivery;  // --delivery of the simulator
    bool varyPages = false;
};

// "uart", "usb:2", "byte+vary".
Mode ParseMode(const std::string& name) {
    Mode mode;
    const std::size_t plus = name.find('+');
    mode.delivery = name.substr(0, plus);
    mode.varyPages = plus != std::string::npos && name.substr(plus + 1) == "vary";
    return mode;
}

std::vector<std::string> SimulatorArguments(const Mode& mode) {
    std::vector<std::string> arguments{"--delivery", mode.delivery};
    if (mode.varyPages) arguments.push_back("--vary-pages");
    return arguments;
}

std::string Describe(const Mode& mode) {
    std::string text;
    if (mode.delivery.compare(0, 4, "uart") == 0) {
        text = "UART FIFO: bursts at the trigger level, the rest after 4 byte times of silence";
    } else if (mode.delivery.compare(0, 3, "usb") == 0) {
        text = "USB adapter: 62-byte packets, or what has come when the latency timer runs out";
    } else {
        text = "byte by byte";
    }
    if (mode.varyPages) text += "; pages vary in length from read to read";
    return text;
}

struct Round {
    ReadSample driver;
    double driverLimit = 0;  // L_bench of the driver's read
    ReadSample floor;
    double floorLimit = 0;
};

struct Pair {
    SimulatedStation* driver = nullptr;
    FloorReader floor;
    std::vector<Round> rounds;
    std::string failure;
};

// The floor reader's limit from the bytes it read (its line keeps no transcript).
double FloorLimit(const ReadSample& sample, long baud) {
    LineCounts counts;
    counts.replies = kRepliesPerBlockRead;
    counts.bytesIn = static_cast<std::uint32_t>(sample.bytesIn);
    return LimitFor(counts, baud).benchLineSeconds;
}

// The driver's first read logs on (and for an XL opens the link); then
// `reads` rounds of one driver read and one floor read each.
void Measure(Pair& pair, int reads) {
    SimulatedStation& simulated = *pair.driver;
    TranscriptReader transcript(simulated.transcript);
    if (!transcript.Skip() || !DriverRead(simulated.station).ok || !transcript.Skip()) {
        pair.failure = "the driver's first block read failed";
        return;
    }
    for (int i = 0; i < reads; ++i) {
        Round round;
        round.driver = DriverRead(simulated.station);
        LineCounts counts;
        if (!round.driver.ok || !transcript.NextOperation(&counts)) {
            pair.failure = Format("round %d: the driver's block read failed", i + 1);
            return;
        }
        round.driverLimit = LimitFor(counts, simulated.baud).benchLineSeconds;
        round.floor = pair.floor.Read();
        if (!round.floor.ok) {
            pair.failure = Format("round %d: the floor reader's read failed", i + 1);
            return;
        }
        round.floorLimit = FloorLimit(round.floor, simulated.baud);
        pair.rounds.push_back(round);
    }
}

template <typename Field>
Summary Of(const std::vector<Round>& rounds, Field field) {
    std::vector<double> values;
    for (const Round& round : rounds) values.push_back(field(round));
    return Summarize(values);
}

void Report(const std::string& mode, const Pair& pair) {
    const std::string what =
        Format("%s %s %ld Bd", mode.c_str(), pair.driver->kind == 0 ? "YORK TALK" : "XL", pair.driver->baud);
    if (!pair.failure.empty()) Note(what + ": " + pair.failure);
    if (pair.rounds.empty()) {
        Figure(what + " block read", "no successful sample");
        return;
    }
    const auto& rounds = pair.rounds;
    const Summary driver = Of(rounds, [](const Round& r) { return r.driver.wallSeconds / r.driverLimit; });
    const Summary floor = Of(rounds, [](const Round& r) { return r.floor.wallSeconds / r.floorLimit; });
    const Summary margin = Of(rounds, [](const Round& r) {
        return r.driver.wallSeconds / r.driverLimit - r.floor.wallSeconds / r.floorLimit;
    });
    const Summary limit = Of(rounds, [](const Round& r) { return r.driverLimit; });
    const Summary wall = Of(rounds, [](const Round& r) { return r.driver.wallSeconds; });
    const bool reachable = floor.median <= kRatioTarget;
    Figure(what + " block read: wall / L_bench, driver (floor)",
           Format("%.4f (max %.4f), %.3f s of L_bench %.3f s; floor %.4f%s", driver.median, driver.max, wall.median,
                  limit.median, floor.median, reachable ? "" : ", above the target too"),
           Format("<= %.2f", kRatioTarget), VerdictOf(driver.median <= kRatioTarget));
    Figure(what + " block read: driver - floor ratio (per round)",
           Format("%+.4f (min %+.4f, max %+.4f)", margin.median, margin.min, margin.max),
           Format("<= %.3f", kFloorMarginTarget), VerdictOf(margin.median <= kFloorMarginTarget));
    const Summary driverCpu = Of(rounds, [](const Round& r) { return r.driver.cpuSeconds; });
    const Summary floorCpu = Of(rounds, [](const Round& r) { return r.floor.cpuSeconds; });
    const Summary driverWaits = Of(rounds, [](const Round& r) { return r.driver.waits; });
    const Summary floorWaits = Of(rounds, [](const Round& r) { return r.floor.waits; });
    Figure(what + " block read: CPU, wake-ups: driver; floor",
           Format("%s, %.0f; %s, %.0f", Ms(driverCpu.median).c_str(), driverWaits.median, Ms(floorCpu.median).c_str(),
                  floorWaits.median));
}

bool RunMode(const Options& options, const std::string& name) {
    const Mode mode = ParseMode(name);
    Section(Format("Delivery mode %s (%s)", name.c_str(), Describe(mode).c_str()));
    std::vector<std::unique_ptr<SimulatedStation>> drivers;
    std::vector<std::unique_ptr<SimulatedStation>> floorLines;
    int number = kFirstStation;
    for (const int kind : options.kinds) {
        for (const long baud : options.bauds) {
            drivers.push_back(StartSimulated(number++, kind, baud, true, SimulatorArguments(mode)));
            floorLines.push_back(StartSimulated(number++, kind, baud, false, SimulatorArguments(mode)));
        }
    }
    bool ok = ColdStartAll(drivers, kTimeoutUnits);
    if (!ok) Note("a simulator did not start or a ColdStart failed");
    for (std::size_t i = 0; ok && i < drivers.size(); ++i) {
        Pair pair;
        pair.driver = drivers[i].get();
        const SimulatedStation& floorLine = *floorLines[i];
        if (!floorLine.started || !pair.floor.Open(floorLine.device, floorLine.baud, floorLine.kind)) {
            Note(Format("%s: the floor reader could not log on", name.c_str()));
            ok = false;
            break;
        }
        Measure(pair, options.modeReads);
        ok = pair.failure.empty() && ok;
        Report(name, pair);
    }
    CloseAll(drivers);
    CloseAll(floorLines);
    return ok;
}

}  // namespace

bool RunModes(const Options& options) {
    bool ok = true;
    for (const std::string& mode : options.modes) ok = RunMode(options, mode) && ok;
    return ok;
}

}  // namespace vorev_line
