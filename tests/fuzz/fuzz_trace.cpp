// The telegram trace and the text helpers of the telegram layer over
// arbitrary bytes. Input: bytes 0-3 a length (negative ones are kept, others
// are bounded by the size of the rest), byte 4 chooses the prefix, the rest
// is the telegram, as an exact-size heap copy.
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/text.h"
#include "fuzz_input.h"
#include "serial/telegram.h"

namespace {

using vorev_fuzz::Finding;

constexpr std::size_t kHeader = 5;

// The text helpers' answers, worked out the plain way.
std::size_t PlainTextLength(const char* bytes, std::size_t size) {
    std::size_t length = 0;
    while (length < size && bytes[length] != '\0') ++length;
    return length;
}

bool PlainContains(const char* bytes, std::size_t size, const char* wanted) {
    const std::size_t length = PlainTextLength(bytes, size);
    const std::size_t wantedLength = std::strlen(wanted);
    for (std::size_t i = 0; i + wantedLength <= length; ++i) {
        if (std::strncmp(bytes + i, wanted, wantedLength) == 0) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const std::size_t count = size - kHeader;
    const std::unique_ptr<char[]> bytes = vorev_fuzz::ExactCopy(data + kHeader, count);

    std::int32_t length = vorev_fuzz::Int32At(data);
    if (length >= 0) length = static_cast<std::int32_t>(static_cast<std::uint32_t>(length) % (count + 1));
    const char* prefix = (data[4] & 1) != 0 ? vorev::kTraceReceived : vorev::kTraceSent;

    vorev::TraceTelegram(prefix, bytes.get(), length);
    vorev::TraceTelegram(prefix, bytes.get(), static_cast<std::int32_t>(count));
    vorev::TraceReceivedText(bytes.get(), count);

    if (vorev::TextLength(bytes.get(), count) != PlainTextLength(bytes.get(), count)) Finding("TextLength wrong");
    for (const char* wanted : {"MONITOR UNIT", "<enter>", "\r*", "P", ""}) {
        if (vorev::TextContains(bytes.get(), count, wanted) != PlainContains(bytes.get(), count, wanted)) {
            Finding("TextContains wrong");
        }
    }
    return 0;
}
