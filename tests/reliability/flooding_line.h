// A pseudo-terminal whose far end never falls quiet: a thread keeps sending
// "~" for as long as it runs, far faster than the 512 bytes in 50 ms of a
// discard read, and throws away what the station sends. It stops on Stop() or
// at the latest after `limitMs`, so that a command the flood holds still
// ends, late.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace vorev_reliability {

class FloodingLine {
  public:
    // Opens the pseudo-terminal and makes the link `link` to its device.
    FloodingLine(const std::string& link, std::uint32_t limitMs);
    ~FloodingLine();
    FloodingLine(const FloodingLine&) = delete;
    FloodingLine& operator=(const FloodingLine&) = delete;

    bool Ready() const { return master_ >= 0 && slave_ >= 0; }
    void Start();
    void Stop();
    // Bytes put on the line so far.
    std::uint64_t Sent() const { return sent_.load(); }

  private:
    void Run(std::uint32_t limitMs);

    std::string link_;
    std::uint32_t limitMs_;
    int master_ = -1;
    int slave_ = -1;  // kept open, as a translator's end of a real line stays
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sent_{0};
    std::thread thread_;
};

}  // namespace vorev_reliability
