/*
 * These handlers start, restart, stop and reconfigure a station through its StationContext, which
 * is state shared by every call. station.port is the open device handle, and 0 means none is open.
 * ColdStart reads the init file, opens the device, and saves the working PortSettings and timeout.
 * ReOpenCom and ChangeLumParams later reopen from those saved settings. Every handler that opens a
 * device first closes the open one through CloseOpenDevice. If that close fails, the handler stops
 * and the old handle stays in place.
 */
#include "host/lifecycle.h"

#include <cstring>

#include "base/log.h"
#include "chiller/block_read.h"
#include "chiller/link.h"
#include "host/init_file.h"
#include "serial/port.h"

namespace vorev {
namespace {

// ColdStart never takes the handshake from the host: DTR and RTS control off
// (the value has none of the LUM_DTR_*/LUM_RTS_* bits).
constexpr std::uint16_t kColdStartHandshake = 8;
// Giving kColdStartHandshake any of these bits stops the build.
static_assert((kColdStartHandshake & (LUM_DTR_ENABLE_MASK | LUM_DTR_HANDSHAKE | LUM_RTS_ENABLE_MASK |
                                      LUM_RTS_HANDSHAKE | LUM_RTS_TOGGLE)) == 0,
              "no DTR or RTS control");

constexpr CloseDownSteps kColdStartCloseDown{kLevelDetail, "VOREV: ColdStart() Closing Chiller on startup",
                                             "VOREV: ColdStart() Logging off on startup", false, true};
constexpr CloseDownSteps kWarmStartCloseDown{kLevelDetail, "VOREV: WarmStart() closing chiller",
                                             "VOREV: WarmStart() Logging off", true, true};
constexpr CloseDownSteps kEndLumCloseDown{kLevelNotice, "VOREV: EndLum() Closing Chiller",
                                          "VOREV: EndLum() Logging off", false, false};

// Device names are taken whole or not at all: a name without its zero byte
// inside the 12-byte field does not fit and is refused, never cut.
bool DeviceNameFits(const char (&name)[LUM_DEVICE_NAME_SIZE]) {
    // The zero byte may be anywhere in the 12 bytes. "COM1" fits, but twelve non-zero characters
    // do not.
    return std::memchr(name, '\0', sizeof name) != nullptr;
}

bool CopyDeviceName(char (&target)[LUM_DEVICE_NAME_SIZE], const char (&source)[LUM_DEVICE_NAME_SIZE]) {
    if (!DeviceNameFits(source)) return false;
    // All 12 bytes are copied, including any bytes after the terminator.
    std::memcpy(target, source, sizeof target);
    return true;
}

// Before a device is opened again, the one still open is closed (without a
// telegram), so that no handle is leaked or the device opened twice. False
// when that close failed: the station then keeps its open device.
bool CloseOpenDevice(StationContext& station) {
    if (station.port == 0) return true;
    if (ComClose(station.port) != kComOk) return false;
    station.port = 0;
    return true;
}

std::int32_t RefuseChangeLumParams() {
    LogLine(kLevelDetail, "VorEV : Error with Change Lum Params (ChangeLumParams)");
    return LUM_DEVICE_FAILED;
}

}  // namespace

std::int32_t ColdStart(DriverRequest* request) {
    StationContext& station = *request->context;
    const auto& block = *static_cast<const ColdStartParams*>(request->params);

    LogLine(kLevelDetail, "LUMSYO> ColdStart() version compiled on %s at time %s", __DATE__, __TIME__);
    ReadInitFile(request->station, station);

    station.portInUse = block.usePort;
    // With usePort 0 the station runs without a device, and any port it already holds is left
    // untouched.
    if (block.usePort == 0) return LUM_DONE;

    PortSettings settings{};
    const bool nameFits = CopyDeviceName(settings.name, block.deviceName);
    settings.baud = block.baud;
    settings.dataBits = block.dataBits;
    settings.stopBits = block.stopBits;
    settings.parity = block.parity;
    settings.handshake = kColdStartHandshake;

    // The && stops early, so a name that does not fit closes nothing. In every failing case the
    // handle is 0.
    const PortHandle handle = nameFits && CloseOpenDevice(station) ? OpenPort(settings) : 0;
    if (handle == 0) {
        // %.* limits the text to 12 bytes, because a refused name has no zero byte inside the
        // field.
        LogLine(kLevelDetail, "VorEV : Fail to open %.*s", LUM_DEVICE_NAME_SIZE, block.deviceName);
        return LUM_DEVICE_FAILED;
    }
    station.port = handle;
    ComSetReadTimeout(handle, block.timeout);

    // Settings are stored only after a successful open, so ReOpenCom reuses a set that has opened
    // once.
    station.portSettings = settings;
    station.timeout = block.timeout;
    ForgetLogon(station);
    PresetListCommand(station);
    CloseDown(station, kColdStartCloseDown);
    return LUM_DONE;
}

std::int32_t WarmStart(DriverRequest* request) {
    StationContext& station = *request->context;
    const auto& block = *static_cast<const WarmStartParams*>(request->params);

    LogLine(kLevelDetail, "VOREV: WarmStart() called for station %u", static_cast<unsigned>(block.station));
    CloseDown(station, kWarmStartCloseDown);
    ForgetLogon(station);
    return LUM_DONE;
}

std::int32_t EndLum(DriverRequest* request) {
    StationContext& station = *request->context;

    CloseDown(station, kEndLumCloseDown);
    LogLine(kLevelNotice, "VOREV: Exiting EndLum()");
    // EndLum's result is CloseCom's result. CloseCom needs only the context, which command slot 11
    // guarantees.
    return CloseCom(request);
}

std::int32_t CloseCom(DriverRequest* request) {
    StationContext& station = *request->context;
    if (station.port == 0) return LUM_DONE;

    // The log-off runs before the close, even when the close then fails.
    LogOffBeforeClosing(station);
    if (ComClose(station.port) != kComOk) {
        LogLine(kLevelDetail, "VorEV : Error with Closing Com (Close Com)");
        // The handle is kept, so a later CloseCom or CloseOpenDevice tries to close it again.
        return LUM_DEVICE_FAILED;
    }
    station.port = 0;
    return LUM_DONE;
}

std::int32_t ReOpenCom(DriverRequest* request) {
    StationContext& station = *request->context;

    // This reopens with the stored portSettings and sets portInUse to 1, even after a ColdStart
    // with usePort 0.
    const PortHandle handle = CloseOpenDevice(station) ? OpenPort(station.portSettings) : 0;
    if (handle == 0) {
        LogLine(kLevelDetail, "VorEV : Error with ReOpen Com (ReOpenCom)");
        return LUM_DEVICE_FAILED;
    }
    station.portInUse = 1;
    station.port = handle;
    return LUM_DONE;
}

std::int32_t ChangeLumParams(DriverRequest* request) {
    StationContext& station = *request->context;
    // The block's type shares its name with this command.
    const auto& block = *static_cast<const struct ::ChangeLumParams*>(request->params);

    // The name is checked before anything changes, so a refused block leaves the station as it
    // was.
    if (!DeviceNameFits(block.deviceName)) return RefuseChangeLumParams();
    if (block.timeout != 0) station.timeout = block.timeout;
    const bool sameName = std::strncmp(block.deviceName, station.portSettings.name, LUM_DEVICE_NAME_SIZE) == 0;
    // CloseCom's result is not used here. If it fails, port stays nonzero and CloseOpenDevice
    // below tries again without logging off.
    if (!sameName && station.port != 0) CloseCom(request);

    // This cannot fail, because the name was checked at the top.
    CopyDeviceName(station.portSettings.name, block.deviceName);
    // A baud of 0 keeps all four line settings. For example, baud 0 with dataBits 7 leaves
    // dataBits unchanged.
    if (block.baud != 0) {
        station.portSettings.baud = block.baud;
        station.portSettings.dataBits = block.dataBits;
        station.portSettings.stopBits = block.stopBits;
        station.portSettings.parity = block.parity;
    }

    // The device is reopened even when the name is unchanged, so a new baud or timeout takes
    // effect.
    const PortHandle handle = CloseOpenDevice(station) ? OpenPort(station.portSettings) : 0;
    // On failure, portSettings already hold the new name and line settings, and a later ReOpenCom
    // uses them.
    if (handle == 0) return RefuseChangeLumParams();
    station.port = handle;
    station.portInUse = 1;
    ComSetReadTimeout(handle, station.timeout);
    return LUM_DONE;
}

}  // namespace vorev
