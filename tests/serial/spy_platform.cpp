/*
 * A SerialPlatform table whose entries forward every call to the native platform while noting two
 * things in one file-scope record: each time-out a caller asks to set, and the byte count of each
 * successful single read. Building a SpyPlatform clears that record and installs the table;
 * destroying it passes nullptr to UsePlatform. Two live spies would share and clear the same
 * record.
 */
#include "serial/spy_platform.h"

#include "serial/serial_platform.h"

namespace vorev_test {
namespace {

SpyRecord g_record;

const vorev::SerialPlatform& Native() { return vorev::NativePlatform(); }

bool SetTimeout(vorev::PortHandle handle, std::uint32_t ms) {
    // Recorded before the native call, so a time-out the device refuses is still listed.
    g_record.timeoutsSetMs.push_back(ms);
    return Native().setReadTimeoutMs(handle, ms);
}

bool ReadOnce(vorev::PortHandle handle, std::uint8_t* buffer, std::uint16_t count, std::uint32_t* got) {
    const bool ok = Native().readOnce(handle, buffer, count, got);
    // Failed reads add nothing, since *got is only trusted on success.
    if (ok) g_record.readsGot.push_back(*got);
    return ok;
}

std::int32_t Open(const char* name, const vorev::LineSettings& line, vorev::PortHandle* handle) {
    return Native().open(name, line, handle);
}
bool Close(vorev::PortHandle handle) { return Native().close(handle); }
bool GetTimeout(vorev::PortHandle handle, std::uint32_t* ms) { return Native().getReadTimeoutMs(handle, ms); }
bool Waiting(vorev::PortHandle handle, std::uint32_t* count) { return Native().inputWaiting(handle, count); }
bool Write(vorev::PortHandle handle, const std::uint8_t* bytes, std::uint32_t count, std::uint32_t* written) {
    return Native().write(handle, bytes, count, written);
}
void Pause(std::uint32_t ms) { Native().pause(ms); }
std::uint64_t Now() { return Native().nowMs(); }

// Positional initialisation: the entries must follow SerialPlatform's member order.
const vorev::SerialPlatform kSpy{Open, Close, GetTimeout, SetTimeout, Waiting, ReadOnce, Write, Pause, Now};

}  // namespace

SpyPlatform::SpyPlatform() {
    Clear();
    vorev::UsePlatform(&kSpy);
}

SpyPlatform::~SpyPlatform() { vorev::UsePlatform(nullptr); }

const SpyRecord& SpyPlatform::Record() const { return g_record; }

void SpyPlatform::Clear() { g_record = SpyRecord{}; }

}  // namespace vorev_test
