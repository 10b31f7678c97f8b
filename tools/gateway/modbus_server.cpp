/*
 * Serves the stations' units on Modbus TCP. ServeModbus maps each configured Modbus unit id to its
 * station and unit, listens, and runs one thread per accepted client, up to kMostClients. Each
 * client thread receives frames through its own libmodbus context and passes them to Answer.
 * Answer checks writes against the configuration and hands them to SubmitWrite, then replies from
 * a mapping freshly built from the unit's snapshot. Routes and config are only read once clients
 * run. The client count and socket list are shared under clientsLock. On stop, the listener
 * closes, client sockets are shut down to wake their receives, and every thread is joined.
 */
#include "modbus_server.h"

#include <arpa/inet.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "console.h"
#include "output.h"

namespace gateway {
namespace {

// Exception codes from the Modbus specification: 01 illegal function, 02 illegal data address, 03
// illegal data value, 0B gateway target device failed to respond.
constexpr int kMostClients = 100;
constexpr int kAcceptPollMs = 100;
constexpr std::uint8_t kIllegalFunction = 0x01;
constexpr std::uint8_t kIllegalAddress = 0x02;
constexpr std::uint8_t kIllegalValue = 0x03;
constexpr std::uint8_t kTargetFailed = 0x0B;

// `done` is set by the thread itself as its last step, so the accept loop can join it without
// blocking. Elements live in a std::list, so each one's address stays valid while others are added
// or erased; the thread's lambda holds a reference to its own element.
struct ClientThread {
    std::thread thread;
    std::atomic<bool> done{false};
};

// Shared by every client thread. `clients` and `clientSockets` change only under clientsLock.
struct Server {
    const GatewayConfig* config = nullptr;
    std::map<int, UnitRoute> routes;
    std::mutex clientsLock;
    std::vector<int> clientSockets;
    int clients = 0;
};

// Modbus PDU fields are big-endian: {0x00, 0x02} gives 2.
std::uint16_t Word(const std::uint8_t* bytes) { return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]); }

// IPv4 only, like the listener. "?" when the peer cannot be read.
std::string PeerName(int socket) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return "?";
    char host[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(peer.sin_port));
}

// Example: timeoutMs 1000 and 3 units give 4 * 1000 * 5 + 2000 = 22000 ms.
long WriteWaitMs(const StationConfig& station) {
    // A write's exchange is bounded by the read time-out a few times over,
    // and it may wait for the read under way on every unit of the station.
    return 4 * station.timeoutMs * static_cast<long>(station.units.size() + 2) + 2000;
}

// Every outcome other than done and refused is reported as a line failure.
const char* OutcomeText(WriteOutcome outcome) {
    switch (outcome) {
        case WriteOutcome::kDone: return "done";
        case WriteOutcome::kRefused: return "refused by the driver (exception 03)";
        default: return "line failure (exception 0B)";
    }
}

// A write of one point, checked against the configuration before it is queued.
// Returns 0 when done, else the exception code.
std::uint8_t WritePoint(const UnitRoute& route, const std::string& client, bool setpoint, int index, float value) {
    // A setpoint must be allowed and lie in min..max inclusive; NaN and infinities are refused by
    // isfinite. A contact only has to be allowed, and its value arrives as 1 or 0. Each refusal is
    // logged and returned before anything is queued for the station.
    const std::string point = setpoint ? SetpointName(index) : ContactName(index);
    const std::string what = "write from " + client + " to unit id " + std::to_string(route.config->modbusId) + " " +
                             point + " = " + lumhost::FloatText(value) + ": ";
    if (setpoint) {
        const WriteRule& rule = route.config->setpoints[static_cast<std::size_t>(index)];
        if (!rule.allowed) {
            lumhost::Message(what + "not allowed (exception 02)");
            return kIllegalAddress;
        }
        if (!std::isfinite(value) || value < rule.min || value > rule.max) {
            lumhost::Message(what + "out of range " + lumhost::FloatText(static_cast<float>(rule.min)) + " to " +
                             lumhost::FloatText(static_cast<float>(rule.max)) + " (exception 03)");
            return kIllegalValue;
        }
    } else if (!route.config->contacts[static_cast<std::size_t>(index)]) {
        lumhost::Message(what + "not allowed (exception 02)");
        return kIllegalAddress;
    }
    // Blocks for up to WriteWaitMs while the station worker carries the write out. A driver
    // refusal maps to 03 and any other failure to 0B.
    const WriteOutcome outcome =
        SubmitWrite(*route.station, route.unit, setpoint, index, value, WriteWaitMs(route.station->config));
    lumhost::Message(what + OutcomeText(outcome));
    if (outcome == WriteOutcome::kDone) return 0;
    return outcome == WriteOutcome::kRefused ? kIllegalValue : kTargetFailed;
}

// The registers of a write to the holding table: whole floats only.
std::uint8_t WriteHolding(const Server& server, const UnitRoute& route, const std::string& client, int address,
                          const std::uint16_t* registers, int count) {
    // Addresses must stay within registers 0 to 3. Each float spans two registers, so a write must
    // start on an even address and cover whole pairs: address 2 with count 2 writes setpoint2,
    // while address 1 gives 03. It stops at the first failing point, and points written before it
    // stay written.
    if (address < 0 || address + count > kHoldingRegisters) return kIllegalAddress;
    if (address % 2 != 0 || count % 2 != 0) return kIllegalValue;
    for (int i = 0; i < count; i += 2) {
        const float value = GetFloat(registers + i, server.config->wordOrder);
        const std::uint8_t failed = WritePoint(route, client, true, (address + i) / 2, value);
        if (failed != 0) return failed;
    }
    return 0;
}

// Limited by CoilsOf, so a TRANSLATOR XL accepts coil 0 only. Coils are written one at a time,
// stopping at the first failure.
std::uint8_t WriteCoils(const UnitRoute& route, const std::string& client, int address,
                        const std::vector<bool>& states) {
    const int coils = CoilsOf(route.station->config.translator);
    if (address < 0 || address + static_cast<int>(states.size()) > coils) return kIllegalAddress;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const std::uint8_t failed =
            WritePoint(route, client, false, address + static_cast<int>(i), states[i] ? 1.0f : 0.0f);
        if (failed != 0) return failed;
    }
    return 0;
}

// The tables of one unit as a libmodbus mapping, filled from its snapshot.
modbus_mapping_t* UnitMapping(const Server& server, const UnitRoute& route) {
    // Built fresh for every request, so each reply shows the snapshot at that moment. No discrete
    // inputs are offered.
    const int coils = CoilsOf(route.station->config.translator);
    modbus_mapping_t* mapping = modbus_mapping_new(coils, 0, kHoldingRegisters, kInputRegisters);
    if (mapping == nullptr) return nullptr;
    const UnitSnapshot snapshot = TakeSnapshot(*route.station, route.unit);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto input = InputRegisters(snapshot, server.config->wordOrder,
                                      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    std::copy(input.begin(), input.end(), mapping->tab_input_registers);
    const auto holding = HoldingRegisters(snapshot, server.config->wordOrder);
    std::copy(holding.begin(), holding.end(), mapping->tab_registers);
    for (int i = 0; i < coils; ++i) mapping->tab_bits[i] = snapshot.contacts[static_cast<std::size_t>(i)] ? 1 : 0;
    return mapping;
}

// Answers one request. Writes are checked and passed on here; everything
// else is answered by libmodbus from the unit's mapping, which gives
// exception 02 for addresses outside it.
void Answer(Server& server, modbus_t* context, const std::uint8_t* request, int length, const std::string& client) {
    // In a TCP frame the unit id is the last byte of the MBAP header, and the function code
    // follows it. An id with no route gets exception 0B.
    const int header = modbus_get_header_length(context);
    if (length < header + 1) return;
    const int unitId = request[header - 1];
    const std::uint8_t function = request[header];
    const auto found = server.routes.find(unitId);
    if (found == server.routes.end()) {
        modbus_reply_exception(context, request, kTargetFailed);
        return;
    }
    const UnitRoute& route = found->second;
    const std::uint8_t* data = request + header + 1;
    const int dataLength = length - header - 1;
    std::uint8_t failed = 0;
    switch (function) {
        // Reads need no checks here: modbus_reply answers them from the mapping.
        case MODBUS_FC_READ_COILS:
        case MODBUS_FC_READ_HOLDING_REGISTERS:
        case MODBUS_FC_READ_INPUT_REGISTERS: break;
        case MODBUS_FC_WRITE_SINGLE_COIL: {
            // Too short to hold an address and a value: the frame gets no reply at all.
            if (dataLength < 4) return;
            const std::uint16_t state = Word(data + 2);
            // Modbus allows only 0xFF00 (on) and 0x0000 (off); anything else gets 03.
            if (state != 0xFF00 && state != 0x0000) {
                failed = kIllegalValue;
            } else {
                failed = WriteCoils(route, client, Word(data), {state == 0xFF00});
            }
            break;
        }
        case MODBUS_FC_WRITE_MULTIPLE_COILS: {
            if (dataLength < 5) return;
            const int address = Word(data);
            const int count = Word(data + 2);
            // The byte count must equal ceil(count / 8): 9 coils need 2 bytes. Within each byte
            // the bits run from the lowest, so coil i is bit i % 8 of byte i / 8.
            if (count < 1 || count > kCoils || data[4] != (count + 7) / 8 || dataLength < 5 + data[4]) {
                failed = kIllegalValue;
                break;
            }
            std::vector<bool> states(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                states[static_cast<std::size_t>(i)] = ((data[5 + i / 8] >> (i % 8)) & 1) != 0;
            failed = WriteCoils(route, client, address, states);
            break;
        }
        case MODBUS_FC_WRITE_SINGLE_REGISTER: {
            if (dataLength < 4) return;
            // A single register is half a float, so this write is always refused: within registers
            // 0 to 3 with 03, beyond them with 02.
            failed = Word(data) < kHoldingRegisters ? kIllegalValue : kIllegalAddress;  // half a float
            break;
        }
        case MODBUS_FC_WRITE_MULTIPLE_REGISTERS: {
            if (dataLength < 5) return;
            const int address = Word(data);
            const int count = Word(data + 2);
            // 123 registers is the Modbus limit for this function. The byte count must be exactly
            // twice the register count.
            if (count < 1 || count > 123 || data[4] != 2 * count || dataLength < 5 + 2 * count) {
                failed = kIllegalValue;
                break;
            }
            std::vector<std::uint16_t> registers(static_cast<std::size_t>(count));
            for (std::size_t i = 0; i < registers.size(); ++i) registers[i] = Word(data + 5 + 2 * i);
            failed = WriteHolding(server, route, client, address, registers.data(), count);
            break;
        }
        default: failed = kIllegalFunction; break;
    }
    if (failed != 0) {
        modbus_reply_exception(context, request, failed);
        return;
    }
    // After a successful write, modbus_reply forms the standard echo reply. Whatever it stores
    // into this throwaway mapping is freed with it.
    modbus_mapping_t* mapping = UnitMapping(server, route);
    if (mapping == nullptr) {
        modbus_reply_exception(context, request, kTargetFailed);
        return;
    }
    modbus_reply(context, request, length, mapping);
    modbus_mapping_free(mapping);
}

// The address given to modbus_new_tcp is never connected to; the context only wraps the accepted
// socket. The loop ends when receive fails for any reason other than bad data, such as the peer
// closing or the stop shutdown.
void ServeClient(Server& server, int socket) {
    const std::string client = PeerName(socket);
    modbus_t* context = modbus_new_tcp("127.0.0.1", server.config->listenPort);
    if (context != nullptr) {
        modbus_set_socket(context, socket);
        std::uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
        for (;;) {
            const int length = modbus_receive(context, request);
            if (length == 0) continue;  // a request for another unit or a frame to skip
            if (length < 0) {
                // A malformed frame: libmodbus has flushed the socket; a
                // closed or shut-down one ends the client.
                if (errno == EMBBADDATA || errno == EMBBADCRC || errno == EMBBADEXC || errno == EMBMDATA) continue;
                break;
            }
            Answer(server, context, request, length, client);
        }
        modbus_free(context);  // does not close a socket it did not open
    }
    // Removing the socket from the list under the lock keeps the stop loop from shutting down a
    // socket this thread has already closed.
    close(socket);
    const std::lock_guard<std::mutex> guard(server.clientsLock);
    --server.clients;
    for (auto it = server.clientSockets.begin(); it != server.clientSockets.end(); ++it) {
        if (*it == socket) {
            server.clientSockets.erase(it);
            break;
        }
    }
}

// IPv4 only: a host name such as "localhost" fails inet_pton and gives -1. SO_REUSEADDR lets a
// restart bind while old connections still linger.
int Listen(const GatewayConfig& config) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(config.listenPort));
    if (inet_pton(AF_INET, config.listenHost.c_str(), &address.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Routes are keyed by Modbus id, which ReadRoot keeps unique. Each UnitRoute points into
// `stations` and `config`, which outlive the server. Returns false only when listening fails.
bool ServeModbus(const GatewayConfig& config, std::vector<std::unique_ptr<StationRuntime>>& stations,
                 const std::atomic<bool>& stop) {
    Server server;
    server.config = &config;
    for (auto& station : stations) {
        for (std::size_t i = 0; i < station->config.units.size(); ++i) {
            const UnitConfig& unit = station->config.units[i];
            server.routes[unit.modbusId] = UnitRoute{station.get(), i, &unit};
        }
    }
    const int listener = Listen(config);
    if (listener < 0) {
        lumhost::Message("cannot listen on " + config.listenHost + ":" + std::to_string(config.listenPort) + ": " +
                         std::strerror(errno));
        return false;
    }
    lumhost::Message("Modbus TCP on " + config.listenHost + ":" + std::to_string(config.listenPort));
    std::list<ClientThread> threads;
    // The 100 ms poll time-out bounds how long a stop takes to be noticed when no client connects.
    while (!stop) {
        // Joins the threads of clients that have gone.
        for (auto it = threads.begin(); it != threads.end();) {
            if (it->done) {
                it->thread.join();
                it = threads.erase(it);
            } else {
                ++it;
            }
        }
        pollfd ready{listener, POLLIN, 0};
        if (poll(&ready, 1, kAcceptPollMs) <= 0) continue;
        const int socket = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) continue;
        const std::lock_guard<std::mutex> guard(server.clientsLock);
        // Past kMostClients, a new connection is closed at once without a reply.
        if (server.clients >= kMostClients) {
            close(socket);
            continue;
        }
        ++server.clients;
        server.clientSockets.push_back(socket);
        ClientThread& client = threads.emplace_back();
        // The lambda holds `client` by reference, which stays valid because the element sits in a
        // std::list.
        client.thread = std::thread([&server, socket, &client] {
            ServeClient(server, socket);
            client.done = true;
        });
    }
    close(listener);
    {
        // Wakes every client thread out of its receive.
        const std::lock_guard<std::mutex> guard(server.clientsLock);
        // shutdown makes each blocked modbus_receive return, so every client loop ends and the
        // joins below complete.
        for (int socket : server.clientSockets) shutdown(socket, SHUT_RDWR);
    }
    for (ClientThread& client : threads) client.thread.join();
    return true;
}

}  // namespace gateway
