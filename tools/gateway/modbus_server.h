// The Modbus TCP side: a listening socket, a thread per client, each
// request answered from the units' snapshots or passed to the station as a
// write when the configuration allows it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "config.h"
#include "station_worker.h"

namespace gateway {

// Where a Modbus unit id leads.
struct UnitRoute {
    StationRuntime* station = nullptr;
    std::size_t unit = 0;
    const UnitConfig* config = nullptr;
};

// Serves until `stop`; false with a message told when it cannot listen.
bool ServeModbus(const GatewayConfig& config, std::vector<std::unique_ptr<StationRuntime>>& stations,
                 const std::atomic<bool>& stop);

}  // namespace gateway
