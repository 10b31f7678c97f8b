#include "serial/read_ahead.h"

#include <cstdint>
#include <cstring>

namespace vorev {
namespace {

// True when two of the last replies ended within kNearReplyEndBytes of each
// other at different lengths: the device's replies change length from read
// to read (a value printed with more digits, an alarm line).
bool ReplyLengthsVary(const ReadAhead& ahead) {
    for (std::size_t i = 0; i < kRememberedReplies; ++i) {
        const std::uint32_t a = ahead.replyLengths[i];
        for (std::size_t j = i + 1; j < kRememberedReplies && a != 0; ++j) {
            const std::uint32_t b = ahead.replyLengths[j];
            if (b != 0 && a != b && (a > b ? a - b : b - a) <= kNearReplyEndBytes) return true;
        }
    }
    return false;
}

// How many bytes a one-byte read lets gather: up to the nearest length,
// beyond what the device yielded since the last write, at which one of the
// last replies ended; past the longest of them (or with none remembered),
// kGatherOneByteReadBytes. When those lengths vary, a reply may end a few
// bytes before or after any of them: the gather then stops
// kNearReplyEndBytes short of the nearest, and within kNearReplyEndBytes of
// one (either side) takes kNearReplyEndStep bytes at a time, so such a reply
// is seen at most a byte time late.
std::uint32_t OneByteReadGather(const ReadAhead& ahead) {
    std::uint32_t nearest = 0;
    bool justPassed = false;
    for (const std::uint32_t length : ahead.replyLengths) {
        if (length > ahead.sinceWrite && (nearest == 0 || length < nearest)) nearest = length;
        if (length != 0 && length <= ahead.sinceWrite && ahead.sinceWrite - length < kNearReplyEndBytes) {
            justPassed = true;
        }
    }
    const std::uint32_t toNearest = nearest != 0 ? nearest - ahead.sinceWrite : 0;
    if (!ReplyLengthsVary(ahead)) return nearest != 0 ? toNearest : kGatherOneByteReadBytes;
    if (justPassed || (nearest != 0 && toNearest <= kNearReplyEndBytes)) {
        return nearest != 0 && toNearest < kNearReplyEndStep ? toNearest : kNearReplyEndStep;
    }
    return nearest != 0 ? toNearest - kNearReplyEndBytes : kGatherOneByteReadBytes;
}

// Notes `count` bytes that the device has just yielded; `byArrival`: the
// read followed a wait that input ended, so `count` is one delivery's size.
void NoteInput(ReadAhead& ahead, std::uint32_t count, std::uint64_t nowNs, bool byArrival) {
    ahead.lastInputNs = nowNs;
    if (byArrival) {
        ahead.lastBurst = count;
        ahead.lastGatherShort = false;
    }
    // A line that never falls quiet must not wrap the count.
    ahead.sinceWrite = ahead.sinceWrite > UINT32_MAX - count ? UINT32_MAX : ahead.sinceWrite + count;
}

// A failed or vanished device ends the read: what it took is delivered first,
// and the next read fails.
bool EndVanished(std::uint32_t total, std::uint32_t* got) {
    *got = total;
    return total > 0;
}

}  // namespace

std::uint32_t Buffered(const ReadAhead& ahead) { return static_cast<std::uint32_t>(ahead.end - ahead.start); }

std::uint32_t TakeBuffered(ReadAhead& ahead, std::uint8_t* buffer, std::uint32_t count) {
    std::uint32_t taken = Buffered(ahead);
    if (taken > count) taken = count;
    std::memcpy(buffer, ahead.bytes + ahead.start, taken);
    ahead.start = static_cast<std::uint16_t>(ahead.start + taken);
    if (ahead.start == ahead.end) ahead.start = ahead.end = 0;
    return taken;
}

void NoteWrite(ReadAhead& ahead) {
    // The reply to this telegram has not begun: the line is not delivering.
    ahead.lastInputNs = 0;
    ahead.lastGatherShort = false;
    if (ahead.sinceWrite == 0) return;
    ahead.replyLengths[ahead.nextReply] = ahead.sinceWrite;
    ahead.nextReply = (ahead.nextReply + 1) % kRememberedReplies;
    ahead.sinceWrite = 0;
}

Gather GatherFor(const ReadAhead& ahead, std::uint64_t byteTimeNs, std::uint64_t nowNs, std::uint32_t waiting,
                 std::uint32_t count, std::uint32_t total, std::uint64_t deadlineNs) {
    const Gather none{0, 0};
    if (byteTimeNs == 0 || ahead.lastInputNs == 0 || total >= count) return none;
    if (nowNs < ahead.lastInputNs || nowNs - ahead.lastInputNs > kDeliveringWindowBytes * byteTimeNs) return none;
    // Fewer bytes came than the last gather slept for: the line delivers in
    // bursts or has paused, and a sleep measured from now could end after
    // the bytes it waits for. The next arrival sets the pace again.
    if (ahead.lastGatherShort) return none;
    std::uint64_t wanted = count - total;
    if (count == 1) {
        if (ahead.lastBurst >= kBurstBytes) return none;
        wanted = OneByteReadGather(ahead);
    }
    const std::uint64_t gatherMax =
        kGatherMaxNs / byteTimeNs > kGatherMaxBytes ? kGatherMaxNs / byteTimeNs : kGatherMaxBytes;
    if (wanted > gatherMax) wanted = gatherMax;
    if (waiting >= wanted) return none;
    const std::uint64_t wake = nowNs + (wanted - waiting) * byteTimeNs;
    if (wake > deadlineNs) return deadlineNs > nowNs ? Gather{deadlineNs, 0} : none;
    return Gather{wake, static_cast<std::uint32_t>(wanted)};
}

bool ReadThroughAhead(ReadAhead& ahead, const LineAccess& access, std::uint8_t* buffer, std::uint32_t count,
                      std::uint64_t deadlineNs, std::uint32_t* got) {
    const LinePrimitives& line = *access.primitives;
    std::uint32_t total = TakeBuffered(ahead, buffer, count);
    // From here on the read-ahead buffer is empty whenever the loop begins.
    // A device that claims waiting bytes and yields none is waited for instead.
    bool trustWaiting = true;
    while (total < count) {
        std::uint32_t waiting = 0;
        if (!line.waiting(access.line, &waiting)) return EndVanished(total, got);
        if (!trustWaiting) waiting = 0;
        const Gather gather = GatherFor(ahead, access.byteTimeNs, line.nowNs(), waiting, count, total, deadlineNs);
        if (gather.wakeNs != 0) {
            line.sleepUntilNs(gather.wakeNs);
            if (!line.waiting(access.line, &waiting)) return EndVanished(total, got);
            if (!trustWaiting) waiting = 0;
            ahead.lastGatherShort = waiting < gather.bytes;
        }

        bool byArrival = false;
        std::uint32_t took = 0;
        if (waiting == 0) {
            const Arrival arrival = line.awaitInput(access.line, deadlineNs, ahead.bytes, &took);
            if (arrival == Arrival::kFailed) return EndVanished(total, got);
            if (arrival == Arrival::kTimedOut) break;
            byArrival = true;
            if (took > 1) took = 1;
            // A count that cannot be had leaves the byte taken to be delivered;
            // the next round finds the failure.
            if (!line.waiting(access.line, &waiting)) waiting = 0;
            // Input announced but none waiting and none taken: only a read
            // can tell whether the device is gone (it then fails) or the
            // announcement was spurious.
            if (waiting == 0 && took == 0) waiting = 1;
        }

        std::uint32_t yielded = took;
        const std::uint32_t room = static_cast<std::uint32_t>(kReadAheadSize) - took;
        const std::uint32_t asked = waiting < room ? waiting : room;
        bool failed = false;
        if (asked > 0) {
            std::uint32_t read = 0;
            failed = !line.readWaiting(access.line, ahead.bytes + took, asked, &read);
            if (!failed) yielded += read < asked ? read : asked;
        }
        ahead.start = 0;
        ahead.end = static_cast<std::uint16_t>(yielded);
        if (yielded > 0) {
            NoteInput(ahead, yielded, line.nowNs(), byArrival);
            total += TakeBuffered(ahead, buffer + total, count - total);
        }
        if (failed) return EndVanished(total, got);
        trustWaiting = yielded > 0;
        if (yielded == 0 && line.nowNs() >= deadlineNs) break;
    }
    *got = total;
    return true;
}

}  // namespace vorev
