// The simulator's end of the serial line: the master of a new
// pseudo-terminal, or a real serial device, in raw 8-bit mode.
#pragma once

#include <string>
#include <string_view>

#include <termios.h>

#include "delivery.h"

namespace translator_sim {

struct LineOptions {
    std::string devicePath;  // empty: make a pseudo-terminal
    std::string linkPath;    // optional symbolic link to the device the driver opens
    long baud = 0;           // pacing of the output; also the speed of a real device (0: 9600)
    Delivery delivery;       // how the paced bytes are handed over
};

struct Line {
    int fd = -1;             // pseudo-terminal master, or the device
    int slaveFd = -1;        // held open so that the master never reads a hang-up between driver opens
    std::string devicePath;  // what the driver opens
    std::string linkPath;    // the link made, if any
};

// The termios speed for a baud rate; false when the platform has none.
bool SpeedForBaud(long baud, speed_t& speed);

bool OpenLine(Line& line, const LineOptions& options, std::string& error);
// Closes the line (for a pseudo-terminal the driver's side sees a hang-up)
// and removes the link if it still points to this line's device.
void CloseLine(Line& line);

enum class ReadResult { data, nothing, gone };
// Appends what is waiting on the line to out, without waiting.
ReadResult ReadWaiting(Line& line, std::string& out);

struct Pacing {
    long baud = 0;   // 10 bit times per byte; 0: as fast as the line takes it
    long gapMs = 0;  // extra pause between bytes
    Delivery delivery;
};

enum class WriteResult { written, stopped, stalled, gone };
// Writes bytes at the pace given, each handover of the delivery no earlier
// than its time on the monotonic clock. stallMs bounds the wait for a line that takes nothing;
// a stop signal on stopFd ends the write. written counts the bytes put out.
WriteResult WritePaced(Line& line, std::string_view bytes, const Pacing& pacing, long stallMs, int stopFd,
                       std::size_t& written);

}  // namespace translator_sim
