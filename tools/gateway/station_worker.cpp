/*
 * Runs each station on its own thread and keeps a snapshot per unit for other threads to read. The
 * main thread first prepares the station's session and parses one block tag per unit. The station
 * thread then reads every unit with a block read each interval and stores each result in that
 * unit's snapshot. Callers read snapshots with TakeSnapshot and queue writes with SubmitWrite, and
 * they meet the station thread through its mutex, write deque and condition variable. After
 * StartStation, driver reads and writes are made only from the station thread, between reads and
 * while it waits for the next round.
 */
#include "station_worker.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "console.h"
#include "driver_log.h"
#include "exit_codes.h"
#include "read_structure.h"
#include "station_io.h"

namespace gateway {
namespace {

using Clock = std::chrono::steady_clock;
// Cap on queued writes: when the queue is full, SubmitWrite answers kLineFailure at once instead
// of growing the queue.
constexpr std::size_t kMostQueuedWrites = 64;
// Longest single wait in WaitServing, so a stop set without a notify is still seen within about
// 100 ms.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);

// Steady-clock nanoseconds for lastGoodNs: this measures elapsed time, not wall-clock time.
std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Keeps the last two decimal digits, zero-padded: 7 gives "07" and 123 gives "23".
std::string TwoDigits(int number) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", number % 100);
    return text;
}

// Takes the library from the gateway config and the line settings from the station. Quiet is
// always set, and simulate carries the translator kind only when the station asks for simulation.
lumhost::Options StationOptions(const GatewayConfig& config, const StationConfig& station) {
    lumhost::Options options;
    options.library = config.library;
    options.station = station.number;
    options.device = station.device;
    options.baud = station.baud;
    options.dataBits = station.dataBits;
    options.stopBits = station.stopBits;
    options.parity = station.parity;
    options.timeoutUnits = lumhost::TimeoutUnitsFromMilliseconds(station.timeoutMs);
    options.translator = station.translator;
    options.simulate = station.simulate ? station.translator : lumhost::kUnset;
    options.simulatorOptions = station.simulatorOptions;
    options.quiet = true;
    return options;
}

// Any driver outcome not listed here counts as a line failure.
ReadStatus StatusOf(lumhost::Outcome outcome) {
    switch (outcome) {
        case lumhost::Outcome::kOk: return ReadStatus::kOk;
        case lumhost::Outcome::kRefused: return ReadStatus::kRefused;
        case lumhost::Outcome::kDeviceFailure: return ReadStatus::kNoDevice;
        case lumhost::Outcome::kMoved: return ReadStatus::kMoved;
        default: return ReadStatus::kLineFailure;
    }
}

// Every read lands whole: values, status and counts change together.
void TakeRead(StationRuntime& station, std::size_t unit, const lumhost::ReadRecord& record) {
    const std::lock_guard<std::mutex> guard(station.lock);
    UnitSnapshot& snapshot = station.units[unit];
    snapshot.status = StatusOf(record.outcome);
    snapshot.readSeconds = static_cast<float>(record.seconds);
    // Values and lastGoodNs change only on a good read; a failed read keeps the last good values
    // and shows the failure in its status and counters.
    if (record.outcome == lumhost::Outcome::kOk) {
        snapshot.values = record.values;
        snapshot.lastGoodNs = SteadyNs();
        ++snapshot.goodReads;
        snapshot.failedInRow = 0;
    } else {
        ++snapshot.failedReads;
        ++snapshot.failedInRow;
    }
}

// Used while the line cannot be opened: every unit gets kNoDevice and one more failure but keeps
// its last values.
void MarkNoDevice(StationRuntime& station) {
    const std::lock_guard<std::mutex> guard(station.lock);
    for (UnitSnapshot& snapshot : station.units) {
        snapshot.status = ReadStatus::kNoDevice;
        ++snapshot.failedReads;
        ++snapshot.failedInRow;
    }
}

// Builds the driver address, parses it as a single tag and writes the value. An unparsed tag
// counts as refused, and any outcome other than ok or refused counts as a line failure. With the
// line closed, nothing reaches the driver.
WriteOutcome RunWrite(StationRuntime& station, const PendingWrite& write, bool lineOpen) {
    if (!lineOpen) return WriteOutcome::kLineFailure;
    const int translator = station.session.translator;
    const int unit = station.config.units[write.unit].unit;
    const std::string address =
        write.setpoint ? SetpointAddress(translator, unit, write.index) : ContactAddress(translator, unit, write.index);
    const lumhost::ParsedTag tag = lumhost::ParseTag(station.session, LUM_SINGLE_PARSE, address);
    if (tag.result != LUM_DONE) return WriteOutcome::kRefused;
    switch (lumhost::WritePoint(station.session, tag, address, write.value)) {
        case lumhost::Outcome::kOk: return WriteOutcome::kDone;
        case lumhost::Outcome::kRefused: return WriteOutcome::kRefused;
        default: return WriteOutcome::kLineFailure;
    }
}

// Runs every queued write, one at a time, between reads.
void ServeWrites(StationRuntime& station, bool lineOpen) {
    for (;;) {
        PendingWrite write;
        {
            const std::lock_guard<std::mutex> guard(station.lock);
            if (station.writes.empty()) return;
            // The write is popped under the lock but run after the lock is released, so
            // TakeSnapshot and SubmitWrite are not held up during the driver call.
            write = std::move(station.writes.front());
            station.writes.pop_front();
        }
        const WriteOutcome outcome = RunWrite(station, write, lineOpen);
        // A done write goes into the snapshot at once, so readers see it before the next block
        // read. A contact stores any nonzero value as true, so 0.5 gives true.
        if (outcome == WriteOutcome::kDone) {
            const std::lock_guard<std::mutex> guard(station.lock);
            UnitSnapshot& snapshot = station.units[write.unit];
            if (write.setpoint) {
                snapshot.setpoints[static_cast<std::size_t>(write.index)] = write.value;
            } else {
                snapshot.contacts[static_cast<std::size_t>(write.index)] = write.value != 0.0f;
            }
        }
        // Every popped write gets its promise set whatever the outcome, so a waiting SubmitWrite
        // is always answered.
        write.done.set_value(outcome);
    }
}

// Waits until `deadline`, serving writes as they come; false once stopped.
bool WaitServing(StationRuntime& station, Clock::time_point deadline, const std::atomic<bool>& stop, bool lineOpen) {
    // Each pass serves writes, then sleeps until the deadline, one slice, a new write or stop,
    // whichever comes first. The predicate is checked under the lock, so a write queued just after
    // ServeWrites is not missed.
    while (!stop) {
        ServeWrites(station, lineOpen);
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return true;
        std::unique_lock<std::mutex> guard(station.lock);
        const Clock::time_point until = std::min(deadline, now + kWaitSlice);
        station.wake.wait_until(guard, until, [&] { return !station.writes.empty() || stop; });
    }
    return false;
}

void RefuseQueuedWrites(StationRuntime& station) {
    const std::lock_guard<std::mutex> guard(station.lock);
    // Answers each write still queued with kLineFailure, so its SubmitWrite returns now instead of
    // at its timeout.
    for (PendingWrite& write : station.writes) write.done.set_value(WriteOutcome::kLineFailure);
    station.writes.clear();
}

// Each round waits for its start time while serving writes, retries a closed line, then reads each
// unit in turn. The next round starts one interval after this round started, so a slow round
// shortens the wait instead of shifting the schedule.
void RunStation(StationRuntime& station, double pollSeconds, const std::atomic<bool>& stop) {
    lumhost::HostSession& session = station.session;
    lumhost::SetThreadMessageTag("station " + std::to_string(station.config.number));
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pollSeconds));
    // A failed first open leaves failedOpens at 0, so the first round marks the units without
    // retrying; retries begin in the second round.
    bool open = lumhost::OpenLine(session) == lumhost::kExitDone;
    int failedOpens = 0;
    int failuresInRow = 0;
    std::vector<lumhost::UnitStructure> structures(station.units.size());
    if (open) lumhost::Message(session.device + " open");
    Clock::time_point next = Clock::now();
    while (!stop) {
        if (!WaitServing(station, next, stop, open)) break;
        const Clock::time_point started = Clock::now();
        if (!open && failedOpens > 0) {
            std::string why;
            open = lumhost::RetryOpenLine(session, why);
            if (!open) lumhost::Message(why);
        }
        if (!open) {
            ++failedOpens;
            MarkNoDevice(station);
            // The next attempt waits BackOff of the poll time and the failure count, which is 1
            // after the first failed round.
            next = started + lumhost::BackOff(pollSeconds, failedOpens);
            continue;
        }
        failedOpens = 0;
        // The loop stops early on stop or when recovery closes the line; units not reached keep
        // their previous snapshots.
        for (std::size_t unit = 0; unit < station.units.size() && !stop && open; ++unit) {
            ServeWrites(station, open);
            lumhost::ReadRecord record =
                lumhost::ReadBlock(session, station.blockTags[unit], station.blockAddresses[unit]);
            lumhost::WithholdMovedValues(record, structures[unit]);
            TakeRead(station, unit, record);
            // A moved read came from a line that answers: no reason to reopen it.
            const bool answered = record.outcome == lumhost::Outcome::kOk || record.outcome == lumhost::Outcome::kMoved;
            // failuresInRow runs across units and rounds: each unanswered read adds one and each
            // answered read resets it.
            failuresInRow = answered ? 0 : failuresInRow + 1;
            // If recovery fails, the line counts as closed with failedOpens at 1, so the next
            // round retries the open after its normal interval.
            if (failuresInRow >= lumhost::kFailuresBeforeRecovery) {
                failuresInRow = 0;
                if (lumhost::RecoverStation(session) != LUM_DONE) {
                    open = false;
                    failedOpens = 1;
                    session.station.deviceOpen = false;
                }
            }
        }
        next = started + interval;
    }
    RefuseQueuedWrites(station);
    if (lumhost::EndStation(session) == lumhost::kExitDone) lumhost::Message("ended");
}

// The init file, ColdStart without a device, and each unit's block tag.
bool PrepareUnits(StationRuntime& station, const lumhost::Options& options) {
    if (lumhost::BeginStation(options, station.session) != lumhost::kExitDone) return false;
    for (const UnitConfig& unit : station.config.units) {
        const std::string address = BlockAddress(station.session.translator, unit.unit);
        const lumhost::ParsedTag tag = lumhost::ParseTag(station.session, LUM_BLOCK_PARSE, address);
        if (tag.result != LUM_DONE) {
            lumhost::Message("the driver refused " + address + " as a block tag");
            return false;
        }
        station.blockAddresses.push_back(address);
        station.blockTags.push_back(tag);
        station.units.push_back(EmptySnapshot());
    }
    return true;
}

}  // namespace

// Translator 0 uses the unit number as is, while others pad it to two digits: unit 3 gives "M301"
// or "M0301".
std::string BlockAddress(int translator, int unit) {
    return translator == 0 ? "M" + std::to_string(unit) + "01" : "M" + TwoDigits(unit) + "01";
}

// Index 0 picks one form and any other index the second: translator 0, unit 1 gives "C109" or
// "C110"; another translator, unit 5, index 1 gives "C06605".
std::string SetpointAddress(int translator, int unit, int index) {
    if (translator == 0) return "C" + std::to_string(unit) + (index == 0 ? "09" : "10");
    return std::string(index == 0 ? "C065" : "C066") + TwoDigits(unit);
}

// Translator 0 appends the index: unit 1, index 3 gives "C103". Other translators ignore the
// index: unit 5 gives "C005".
std::string ContactAddress(int translator, int unit, int index) {
    if (translator == 0) return "C" + std::to_string(unit) + "0" + std::to_string(index);
    return "C0" + TwoDigits(unit);  // the unit's on/off
}

bool PrepareStation(const GatewayConfig& config, StationRuntime& station) {
    const lumhost::Options options = StationOptions(config, station.config);
    // Tags messages with the station while it is prepared, then clears the tag so later
    // main-thread messages name no station.
    lumhost::SetThreadMessageTag("station " + std::to_string(station.config.number));
    const bool prepared = PrepareUnits(station, options);
    lumhost::SetThreadMessageTag(std::string());
    return prepared;
}

void StartStation(StationRuntime& station, double pollSeconds, const std::atomic<bool>& stop) {
    // The thread keeps references to station and stop, so both must outlive it until JoinStation
    // returns.
    station.thread = std::thread([&station, pollSeconds, &stop] { RunStation(station, pollSeconds, stop); });
}

void JoinStation(StationRuntime& station) {
    // Wakes a thread waiting in WaitServing, so it checks stop at once instead of at the end of
    // its slice.
    station.wake.notify_all();
    if (station.thread.joinable()) station.thread.join();
}

UnitSnapshot TakeSnapshot(StationRuntime& station, std::size_t unit) {
    // The copy is made under the lock, so its values, status and counters come from one read.
    const std::lock_guard<std::mutex> guard(station.lock);
    return station.units[unit];
}

WriteOutcome SubmitWrite(StationRuntime& station, std::size_t unit, bool setpoint, int index, float value,
                         long waitMs) {
    // The YORK TALK comms TRANSLATOR takes writes for its unit 1 only.
    if (station.session.translator == 0 && station.config.units[unit].unit != 1) return WriteOutcome::kRefused;
    std::future<WriteOutcome> result;
    {
        const std::lock_guard<std::mutex> guard(station.lock);
        if (station.writes.size() >= kMostQueuedWrites) return WriteOutcome::kLineFailure;
        PendingWrite write;
        write.unit = unit;
        write.setpoint = setpoint;
        write.index = index;
        write.value = value;
        result = write.done.get_future();
        station.writes.push_back(std::move(write));
    }
    // Wakes the station thread out of WaitServing to serve this write.
    station.wake.notify_all();
    // On timeout the write stays queued and may still run later, but the caller gets kLineFailure.
    if (result.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready) {
        return WriteOutcome::kLineFailure;
    }
    return result.get();
}

}  // namespace gateway
