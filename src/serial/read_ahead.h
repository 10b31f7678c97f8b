// The read path shared by every serial back end: a device's read-ahead buffer
// and the rule of when a read hands bytes over and how long it lets them
// gather first. A back end offers only a few primitives of its line (bytes
// waiting, read what is waiting, wait for input or a deadline, sleep, the
// monotonic clock); everything that decides how long to wait lives here.
//
// A read takes what its device's read-ahead buffer holds first; when that is
// not enough, it reads whatever has arrived into the buffer (at most the
// buffer's size, whatever the device claims is waiting) and takes from it.
// A reply read byte by byte then costs one read per burst the line delivers,
// not one wait and one read per byte.
//
// Lines deliver a reply in different ways: a byte at a time (a byte every
// 1.04 ms at 9600 Bd when nothing in between gathers them), in bursts of a
// UART's receive FIFO (up to 16 bytes, handed over at the end of their line
// time), or in chunks of a USB adapter (up to 62 bytes, or what gathered when
// its latency timer ran out). A reader that waits for the next byte each time
// it has taken what arrived wakes once per delivery, and on a line that
// delivers byte by byte the wake-ups, not the bytes, are then what a reply
// costs. So a read that must wait while the line is still delivering (its
// last input came at most a few byte times ago) may first sleep while bytes
// gather:
// - a read of a number of bytes sleeps at most as long as the line needs to
//   deliver the bytes still missing, so it never sees them later for it;
// - a read of one byte (a reply of unknown length read byte by byte until its
//   end mark) on a line that delivers in bursts does not sleep: each wake-up
//   brings a burst, and the end of the reply is seen as it arrives;
// - a read of one byte on a line that delivers byte by byte gathers up to the
//   next length at which one of the device's last replies ended (the
//   translator's pages repeat their lengths), or where none ended further on,
//   a few byte times; when those lengths differ by a few bytes (pages whose
//   values change digits), it stops a few bytes short of the next one and
//   near any of them gathers two bytes at a time; a reply ending near a
//   length seen before is seen late by at most a byte time, one ending
//   elsewhere by at most one gather;
// - a gather that ends with fewer bytes than it slept for (a line that hands
//   over bursts, or paused) is followed by a wait for input: a second sleep,
//   measured from a later instant, could end after the bytes it waits for;
// - a line that has been quiet for a while, or a reply not begun yet (a
//   telegram went out since the last input), is waited for at once, and no
//   gathering ever runs past the read's deadline.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorev {

constexpr std::size_t kReadAheadSize = 256;
constexpr std::size_t kRememberedReplies = 8;
// A byte on the line is 10 bit times; the real frame is never shorter, so
// gathering by this measure never outlasts the bytes it waits for.
constexpr std::uint64_t kNsPerByteAtOneBaud = std::uint64_t{10} * 1000000000u;
// Bytes a one-byte read gathers on a byte-by-byte line past every remembered
// reply length (or with none remembered).
constexpr std::uint32_t kGatherOneByteReadBytes = 12;
// When the last replies' lengths differ by at most this many bytes, a
// one-byte read on a byte-by-byte line gathers only kNearReplyEndStep bytes
// at a time within this many bytes of any of them (either side).
constexpr std::uint32_t kNearReplyEndBytes = 12;
constexpr std::uint32_t kNearReplyEndStep = 2;
// One gather lasts at most 64 byte times, or 32 ms on faster lines.
constexpr std::uint32_t kGatherMaxBytes = 64;
constexpr std::uint64_t kGatherMaxNs = std::uint64_t{32} * 1000000u;
// The line still delivers when its last input came at most this many byte
// times ago.
constexpr std::uint64_t kDeliveringWindowBytes = 4;
// A wake-up by arrival that finds at least this many bytes shows a line that
// delivers in bursts (a byte-by-byte line shows one or two).
constexpr std::uint32_t kBurstBytes = 8;

// The byte time of a line at `baud` in ns; 0 (no gathering) for a rate of 0.
constexpr std::uint64_t ByteTimeNs(std::uint32_t baud) { return baud == 0 ? 0 : kNsPerByteAtOneBaud / baud; }

// Bytes read from the device and not yet handed to a reader: those from
// `start` up to `end`. When the device last yielded bytes of the reply under
// way (0: none since the last write); how many it yielded at the last wake-up
// by their arrival; whether the last gather ended with fewer bytes than it
// slept for; how many bytes the device yielded since the last write, and that
// count as it stood at the last few writes (the lengths of the last replies,
// 0 where none). A zeroed record is an empty buffer with no history.
struct ReadAhead {
    std::uint16_t start;
    std::uint16_t end;
    std::uint64_t lastInputNs;
    std::uint32_t lastBurst;
    bool lastGatherShort;
    std::uint32_t sinceWrite;
    std::uint32_t replyLengths[kRememberedReplies];
    std::size_t nextReply;
    std::uint8_t bytes[kReadAheadSize];
};
static_assert(kReadAheadSize <= 0xFFFFu, "positions fit in 16 bits");

enum class Arrival {
    kInput,     // input has arrived (the wait may have taken its first byte)
    kTimedOut,  // the deadline came first
    kFailed,    // the device failed or vanished
};

// What a back end offers; `line` is the back end's own record of the device.
struct LinePrimitives {
    // Bytes that have arrived and wait to be read.
    bool (*waiting)(void* line, std::uint32_t* count);
    // Reads at most `room` of the bytes that have arrived into `into`, never
    // waiting; *got tells how many. False when the device failed or vanished.
    bool (*readWaiting)(void* line, std::uint8_t* into, std::uint32_t room, std::uint32_t* got);
    // Waits until input arrives or until `deadlineNs`. A back end that can
    // only wait by reading puts the byte it read at `into` (room for one) and
    // sets *took to 1; otherwise *took stays 0.
    Arrival (*awaitInput)(void* line, std::uint64_t deadlineNs, std::uint8_t* into, std::uint32_t* took);
    void (*sleepUntilNs)(std::uint64_t wakeNs);
    std::uint64_t (*nowNs)();
};

// One device as the read path sees it. byteTimeNs 0: bytes never gather (the
// null device, a rate of 0).
struct LineAccess {
    const LinePrimitives* primitives;
    void* line;
    std::uint64_t byteTimeNs;
};

std::uint32_t Buffered(const ReadAhead& ahead);

// Moves up to `count` buffered bytes to `buffer`; returns how many.
std::uint32_t TakeBuffered(ReadAhead& ahead, std::uint8_t* buffer, std::uint32_t count);

// A write starts a new exchange: what the device yielded since the one
// before is the length of its reply.
void NoteWrite(ReadAhead& ahead);

// A sleep while bytes gather: until `wakeNs` (0: no sleep, wait for input at
// once), after which `bytes` should be waiting.
struct Gather {
    std::uint64_t wakeNs;
    std::uint32_t bytes;
};

// The gathering rule: how a read that wants `count` bytes, `total` of them
// taken, with `waiting` bytes arrived and the read-ahead buffer empty, lets
// bytes gather at `nowNs`. Never past `deadlineNs`.
Gather GatherFor(const ReadAhead& ahead, std::uint64_t byteTimeNs, std::uint64_t nowNs, std::uint32_t waiting,
                 std::uint32_t count, std::uint32_t total, std::uint64_t deadlineNs);

// Reads into `buffer` until `count` bytes have been taken (the read-ahead
// buffer's first) or `deadlineNs` has passed; *got tells how many. A device
// that fails or vanishes ends the read at once: the bytes taken before are
// delivered (true), and with none the read fails (false).
bool ReadThroughAhead(ReadAhead& ahead, const LineAccess& access, std::uint8_t* buffer, std::uint32_t count,
                      std::uint64_t deadlineNs, std::uint32_t* got);

}  // namespace vorev
