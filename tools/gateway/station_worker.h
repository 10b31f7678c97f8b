// One station as the gateway runs it: its own thread and context block,
// ColdStart, a block read of each unit per interval, recovery after failed
// reads, writes queued between reads, and EndLum at the end. Readers take a
// unit's snapshot whole under the station's lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config.h"
#include "modbus_map.h"
#include "session.h"

namespace gateway {

enum class WriteOutcome { kDone, kRefused, kLineFailure };

struct PendingWrite {
    std::size_t unit = 0;  // index into the station's units
    bool setpoint = false;
    int index = 0;  // setpoint 0-1 or contact 0-8
    float value = 0.0f;
    std::promise<WriteOutcome> done;
};

struct StationRuntime {
    StationConfig config;
    lumhost::HostSession session;
    std::vector<std::string> blockAddresses;  // one per unit: "M101", "M0101"
    std::vector<lumhost::ParsedTag> blockTags;

    std::mutex lock;  // guards everything below
    std::vector<UnitSnapshot> units;
    std::deque<PendingWrite> writes;
    std::condition_variable wake;

    std::thread thread;
};

// The addresses the driver parses for a unit on each translator kind.
std::string BlockAddress(int translator, int unit);
std::string SetpointAddress(int translator, int unit, int index);
std::string ContactAddress(int translator, int unit, int index);

// On the main thread, one station after the other: loads the driver,
// allocates the context, writes the init file and runs ColdStart without a
// device; parses each unit's block address. False with a message told.
bool PrepareStation(const GatewayConfig& config, StationRuntime& station);

// Starts the station's thread; it runs until `stop` and then ends the
// station with EndLum.
void StartStation(StationRuntime& station, double pollSeconds, const std::atomic<bool>& stop);
void JoinStation(StationRuntime& station);

UnitSnapshot TakeSnapshot(StationRuntime& station, std::size_t unit);

// Queues a write for the station's thread and waits for its result, at most
// `waitMs`. A write the driver refuses for the unit is refused here.
WriteOutcome SubmitWrite(StationRuntime& station, std::size_t unit, bool setpoint, int index, float value, long waitMs);

}  // namespace gateway
