#include "chiller/block_read.h"

#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/text.h"
#include "chiller/link.h"
#include "chiller/page_decode.h"
#include "chiller/tag_name.h"
#include "serial/telegram.h"

namespace vorev {
namespace {

constexpr std::int32_t kListReply = 430;
constexpr int kAttempts = 3;
constexpr int kPages = 5;
constexpr std::size_t kPageBufferSize = 3000;
// The collected text fills rx up to its first 3000 bytes; the last byte of
// rx stays a zero byte.
constexpr std::size_t kCollectedTextLimit = 3000;
static_assert(kCollectedTextLimit < sizeof StationContext::rx, "rx keeps a terminating zero");

// What the list telegram holds from ColdStart until the first block read
// writes the unit's own.
constexpr char kListPresetYorkTalk[] = "list f02,s01 c\r";
constexpr char kListPresetXl[] = "list f02,s01\r";
static_assert(sizeof kListPresetYorkTalk <= sizeof StationContext::command, "preset fits");
static_assert(sizeof kListPresetXl <= sizeof StationContext::command, "preset fits");

constexpr char kMonitorMark[] = "MONITOR UNIT";
constexpr char kEnterMark[] = "<enter>";
constexpr char kLastPageMark[] = "\r*";

struct PageBuffer {
    char text[kPageBufferSize];
};

// Appends a page's text to rx. False, with nothing appended, when it would not
// fit: the monitor text is then incomplete and the attempt fails rather than
// decode stale slots as if they were fresh.
bool AppendToRx(StationContext& station, const PageBuffer& page) {
    const std::size_t used = TextLength(station.rx, kCollectedTextLimit);
    const std::size_t length = TextLength(page.text, sizeof page.text);
    if (used + length > kCollectedTextLimit) {
        LogLine(kLevelDetail, "VorEV: BlockRead() monitor text longer than %u characters",
                static_cast<unsigned>(kCollectedTextLimit));
        return false;
    }
    std::memcpy(station.rx + used, page.text, length);
    return true;
}

// True when the page's text ends in `mark`. Only the byte just read can
// complete an end mark, so looking at the end of the text after every byte
// finds each mark as soon as it arrives.
bool EndsWith(const PageBuffer& page, std::size_t length, const char* mark) {
    const std::size_t markLength = std::strlen(mark);
    return length >= markLength && std::memcmp(page.text + length - markLength, mark, markLength) == 0;
}

// Reads one page byte by byte until an end mark has arrived. A zero byte ends
// the page's text, as it does for every received text, so no end mark after
// it is seen.
bool ReadPage(StationContext& station, int number, PageBuffer& page) {
    LogLine(kLevelDetail, "VOREV: BlockRead() reading page %d", number);
    SendText(station.port, "\r");
    std::memset(&page, 0, sizeof page);
    bool complete = false;
    bool textEnded = false;
    std::size_t filled = 0;
    for (;;) {
        if (!textEnded && EndsWith(page, filled, kEnterMark)) {
            LogLine(kLevelDetail, "VOREV: BlockRead() reading page %d <enter> found", number);
            complete = true;
            break;
        }
        if (!textEnded && EndsWith(page, filled, kLastPageMark)) {
            LogLine(kLevelDetail, "VOREV: BlockRead() reading page %d '<CR>*' (last telegram) found", number);
            complete = true;
            break;
        }
        // The page buffer keeps its last byte as a terminating zero: a page
        // that fills it without an end mark has failed.
        if (filled + 1 >= sizeof page.text) {
            LogLine(kLevelDetail, "VOREV: BlockRead() reading page %d found no end mark in %u characters", number,
                    static_cast<unsigned>(filled));
            break;
        }
        if (!ReceiveStr(station.port, page.text + filled, 1).complete) {
            LogLine(kLevelDetail, "VOREV: BlockRead() reading page %d failed to read a character", number);
            break;
        }
        if (page.text[filled] == '\0') textEnded = true;
        ++filled;
    }
    TraceReceivedText(page.text, filled);
    return complete;
}

// One attempt: list telegram, 430-byte reply, five pages. Returns the
// attempt's result code. `retry`: an earlier attempt's list telegram may
// still be answered.
std::int32_t ReadMonitorText(StationContext& station, const TagName& tag, std::int32_t blockSize, PageBuffer& page,
                             bool retry) {
    std::memset(station.rx, 0, kCollectedTextLimit);
    LogLine(kLevelDetail, "VOREV: BlockRead() Sending 'list f02' command");
    SendStr(station.port, station.command,
            static_cast<std::int32_t>(TextLength(station.command, sizeof station.command)));

    std::memset(&page, 0, sizeof page);
    const Reception list = ReceiveStr(station.port, page.text, kListReply);
    TraceReceivedText(page.text, static_cast<std::size_t>(list.arrived));
    if (!list.complete) {
        LogLine(kLevelDetail, "VorEV: BlockRead() 'List f02' Failed. Tag '%s' Blocksize %d rc 2", tag.text, blockSize);
        return LUM_DEVICE_FAILED;
    }
    if (!TextContains(page.text, sizeof page.text, kMonitorMark)) {
        LogLine(kLevelDetail, "VOREV: BlockRead() failed to find 'MONITOR UNIT' in data response string");
        return LUM_REFUSED;
    }
    // A zero byte inside the reply would cut the text appended to rx short,
    // and every later line would be decoded into the wrong slot.
    if (TextLength(page.text, sizeof page.text) < static_cast<std::size_t>(kListReply)) {
        LogLine(kLevelDetail, "VOREV: BlockRead() zero byte in data response string");
        return LUM_REFUSED;
    }
    LogLine(kLevelDetail, "VOREV: BlockRead() 'MONITOR UNIT' found OK in data response string");
    if (!AppendToRx(station, page)) return LUM_REFUSED;
    // The reply just read may be the one to an earlier attempt, which came
    // late: the translator then still answers this attempt's list telegram,
    // and that answer must not be taken for page 1.
    if (retry) WaitOutLateReply(station.port, station.timeout);

    for (int number = 1; number <= kPages; ++number) {
        if (!ReadPage(station, number, page)) {
            LogLine(kLevelDetail, "VorEV: BlockRead() failed. Tag '%s'", tag.text);
            return LUM_REFUSED;
        }
        if (!AppendToRx(station, page)) return LUM_REFUSED;
    }
    return LUM_DONE;
}

}  // namespace

void PresetListCommand(StationContext& station) {
    std::memset(station.command, 0, sizeof station.command);
    const char* preset = station.translator == kTranslatorXl ? kListPresetXl : kListPresetYorkTalk;
    std::memcpy(station.command, preset, std::strlen(preset));
}

std::int32_t BlockRead(DriverRequest* request) {
    StationContext& station = *request->context;
    const auto& block = *static_cast<const BlockReadParams*>(request->params);
    const TagName tag = CopyTagName(block.tagName);

    LogLine(kLevelDetail, "VOREV: BlockRead() reading tag '%s' Block Size: %d", tag.text, block.blockSize);
    if (block.pointKind == LUM_CONTROL_POINT || block.values == nullptr) {
        LogLine(kLevelNotice, "VOREV: BlockRead() error. Tag '%s' cannot be read", tag.text);
        return LUM_REFUSED;
    }
    switch (LogOnAndOpenLink(station, OpenLink::kKeepOpen)) {
        case LinkFailure::kNone: break;
        case LinkFailure::kLogon:
            LogLine(kLevelDetail, "VorEV : BlockRead() YorkInit() failed. Tag '%s' rc 2", tag.text);
            WaitOutLateReply(station.port, station.timeout);
            return LUM_DEVICE_FAILED;
        case LinkFailure::kCloseLink:  // a kept link is never closed
        case LinkFailure::kOpenLink:
            LogLine(kLevelDetail, "VorEV : BlockRead() OpenChiller() failed. Tag '%s' rc 2", tag.text);
            WaitOutLateReply(station.port, station.timeout);
            return LUM_DEVICE_FAILED;
    }

    std::memset(station.command, 0, sizeof station.command);
    // Four bits of unit number give two digits: the telegram always fits.
    (void)std::snprintf(station.command, sizeof station.command, "list f02,s%02d\r", block.unit & 0x0F);

    PageBuffer page;
    std::int32_t result = LUM_DONE;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (attempt > 1) LogLine(kLevelDetail, "VOREV: BlockRead() retry %d", attempt);
        result = ReadMonitorText(station, tag, block.blockSize, page, attempt > 1);
        if (result == LUM_DONE) break;
        // What the translator still sends for the failed attempt would
        // otherwise stand in front of the next reply read, in this request
        // or the next one, and move every later line into another slot.
        WaitOutLateReply(station.port, station.timeout);
    }
    if (result != LUM_DONE) return result;
    StoreData(block.values, station.rx, sizeof station.rx);
    return LUM_DONE;
}

}  // namespace vorev
