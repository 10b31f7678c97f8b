/*
 * Sets up, opens and ends one station through the driver, all sharing one HostSession.
 * BeginStation loads the library, opens the station, optionally enters --init-dir, prepares the
 * init file and runs ColdStart without a device, which reads the translator kind from that file.
 * OpenLine must come after it: it starts the simulator or fits the requested device name, then
 * runs ColdStart with the device. RetryOpenLine repeats that ColdStart; EndStation sends EndLum
 * when the device is open, stops the simulator, removes the link and frees the station.
 */
#include "session.h"

#if defined(_WIN32)
#include <direct.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console.h"
#include "device_fault.h"
#include "device_name.h"
#include "init_file.h"

namespace lumhost {
namespace {

constexpr const char* kSimulatorName = "translator-sim";

// Three cases: the file was written now (with the translator as its Plc Address), it already
// existed, or there is none and the driver uses the kind it reports.
std::string InitFileReport(const InitFile& file, int station, int translator) {
    const std::string kind = TranslatorName(translator);
    if (file.written) {
        return "station " + std::to_string(station) + ": wrote " + file.path +
               " (Plc Address = " + std::to_string(translator) + "): " + kind;
    }
    if (file.existed) return "station " + std::to_string(station) + ": init file " + file.path + ": " + kind;
    return "station " + std::to_string(station) + ": no init file " + file.path + ": the driver takes the " + kind +
           " (--translator 1 writes one for a TRANSLATOR XL)";
}

ColdStartParams MakeColdStart(const HostSession& session, const std::string& device) {
    const Options& options = session.options;
    const DriverInfo& info = session.driver.info;
    ColdStartParams block{};
    // At most size-1 bytes go into the zeroed block, so a longer name is cut short and always ends
    // in NUL.
    std::memcpy(block.deviceName, device.c_str(), std::min(device.size(), sizeof block.deviceName - 1));
    // usePort 0 for an empty name is what lets BeginStation's ColdStart run without a device.
    block.usePort = device.empty() ? 0 : 1;
    block.timeout = options.timeoutUnits;
    // Each line setting takes the option when given, else the driver's default from its info
    // block.
    block.baud = static_cast<std::uint16_t>(options.baud != kUnset ? options.baud : info.defaultBaud);
    block.dataBits = static_cast<std::uint16_t>(options.dataBits != kUnset ? options.dataBits : info.defaultDataBits);
    block.stopBits = static_cast<std::uint16_t>(options.stopBits != kUnset ? options.stopBits : info.defaultStopBits);
    block.parity = static_cast<std::uint16_t>(options.parity != kUnset ? options.parity : info.defaultParity);
    return block;
}

// The simulator's pseudo-terminal, in a name that fits: /dev/pts/100 and up
// do not, and have no bare name under /dev/, so a link of lumhost's own in
// the current directory stands in for them for this run.
bool FitSimulatorDevice(HostSession& session, std::string& error) {
    const DeviceName fitted = ResolveDeviceName(session.simulator.device);
    if (fitted.ok) {
        session.device = fitted.name;
        return true;
    }
    // The process id modulo 10,000,000 keeps the name to at most eleven characters: pid 123456789
    // gives "./lh3456789".
    const std::string link = "./lh" + std::to_string(ProcessId() % 10000000);
    if (!MakeSymbolicLink(session.simulator.device, link)) {
        error = "cannot make the link " + link + " to " + session.simulator.device;
        return false;
    }
    // Recorded so EndStation removes the link.
    session.shortLink = link;
    session.device = link;
    Message("the simulator's device " + session.simulator.device + " is opened through the link " + link);
    return true;
}

int StartSimulatorLine(HostSession& session) {
    const Options& options = session.options;
    // The simulator is run from this program's own directory with --kind set to the simulated
    // translator, followed by the user's simulator options.
    std::vector<std::string> arguments{"--kind", std::to_string(options.simulate)};
    arguments.insert(arguments.end(), options.simulatorOptions.begin(), options.simulatorOptions.end());
    std::string error;
    if (!StartSimulator(ExecutableDirectory() + kSimulatorName, arguments, session.simulator, error)) {
        session.openFailure = "cannot start the translator simulator: " + error;
        Message(session.openFailure);
        return kExitSimulator;
    }
    Message("translator simulator (" + std::string(TranslatorName(options.simulate)) + ") on " +
            session.simulator.device);
    if (!FitSimulatorDevice(session, error)) {
        session.openFailure = error;
        Message(error);
        return kExitSimulator;
    }
    return kExitDone;
}

// Why the driver could not open the device, in one line for a record.
std::string OneLineCause(const HostSession& session) {
    // The first hint line the device check yields, or a plain "cannot open" when it yields none.
    const std::vector<std::string> cause = DeviceFaultHint(session.device, CheckDevice(session.device));
    return cause.empty() ? "cannot open " + session.device : cause.front();
}

// The driver reads the init file from the working directory: --init-dir
// makes DIR the working directory. A device named by a relative path keeps
// naming the same file.
bool EnterInitDirectory(HostSession& session) {
    Options& options = session.options;
#if !defined(_WIN32)
    const std::string& device = options.device;
    // A relative path containing a slash is made absolute before chdir so it still names the same
    // file; a bare name or an absolute path is left as it is.
    if (!device.empty() && device[0] != '/' && device.find('/') != std::string::npos) {
        options.device = CurrentDirectory() + "/" + device;
    }
    // On failure errno is left from chdir, which BeginStation reports through strerror.
    return chdir(options.initDir.c_str()) == 0;
#else
    return _chdir(options.initDir.c_str()) == 0;
#endif
}

}  // namespace

int LoadSessionDriver(const Options& options, HostSession& session) {
    session.options = options;
    // Without --library the default library path is used.
    const std::string library = options.library.empty() ? DefaultLibraryPath() : options.library;
    std::string error;
    if (!LoadDriver(library, session.driver, error)) {
        Message("cannot load the driver library " + library + ": " + error +
                " (build the target vorev, or give --library PATH)");
        return kExitLibrary;
    }
    return kExitDone;
}

int BeginStation(const Options& options, HostSession& session) {
    const int loaded = LoadSessionDriver(options, session);
    if (loaded != kExitDone) return loaded;
    std::string error;
    if (!OpenStation(session.driver, options.station, session.station, error)) {
        Message(error);
        return kExitLibrary;
    }
    int translator = options.translator;
    // Without --translator, a simulated kind decides which translator the init file is prepared
    // for, so the station matches the simulator.
    if (translator == kUnset && options.simulate != kUnset) translator = options.simulate;
    // The directory change must come before PrepareInitFile and ColdStart, both of which work in
    // the current directory.
    if (!options.initDir.empty() && !EnterInitDirectory(session)) {
        Message("cannot change to the init file's directory " + options.initDir + ": " + std::strerror(errno));
        return kExitUsage;
    }
    const InitFile file = PrepareInitFile(CurrentDirectory(), options.station, translator);
    if (!file.error.empty()) {
        Message(file.error + ": the driver reads the station's init file from the current directory");
        return kExitOutput;
    }
    for (const std::string& warning : file.warnings) Message("warning: " + warning);
    // Without a device ColdStart only reads the init file.
    ColdStartParams block = MakeColdStart(session, std::string());
    const CallResult call = CallDriver(session.station, LUM_COLD_START, &block, "ColdStart: reading the init file");
    if (call.result != LUM_DONE) {
        ShowFailedCallLog("ColdStart");
        Message("the driver refused ColdStart without a device (result " + std::to_string(call.result) + ")");
        return kExitRefused;
    }
    // Any translator value other than 1 is taken as 0 from here on.
    session.translator = session.station.context->translator == 1 ? 1 : 0;
    if (!options.quiet) Message(InitFileReport(file, options.station, session.translator));
    // A mismatch is only noted; the session carries on.
    if (options.simulate != kUnset && session.translator != options.simulate) {
        Message("note: the simulator answers as a " + std::string(TranslatorName(options.simulate)) +
                ", the station is set up for a " + TranslatorName(session.translator));
    }
    return kExitDone;
}

int OpenLine(HostSession& session) {
    const Options& options = session.options;
    if (options.simulate != kUnset) {
        const int started = StartSimulatorLine(session);
        if (started != kExitDone) return started;
    } else {
        const std::string& requested = options.device;
        // A name that cannot be fitted fails before any ColdStart with a device and leaves
        // openFailure set for the caller's records.
        const DeviceName fitted = ResolveDeviceName(requested);
        if (!fitted.ok) {
            session.openFailure = fitted.error;
            Message(fitted.error);
            // A long name is often simply wrong: say so when nothing has it.
            const DeviceCheck check = CheckDevice(requested);
            if (check.fault == DeviceFault::kMissing) {
                for (const std::string& line : DeviceFaultHint(requested, check)) Message(line);
            }
            return kExitDeviceFailure;
        }
        if (!fitted.note.empty()) Message(fitted.note);
        session.device = fitted.name;
    }
    // The same line settings as BeginStation's ColdStart, now with the fitted device name, so the
    // driver opens the port.
    ColdStartParams block = MakeColdStart(session, session.device);
    const CallResult call = CallDriver(session.station, LUM_COLD_START, &block,
                                       "ColdStart on " + session.device + ": closing the link, logging off");
    if (call.result != LUM_DONE) {
        ShowFailedCallLog("ColdStart");
#if defined(_WIN32)
        Message("cannot open " + session.device + ": check the COM port number and that no other program holds it");
#else
        Message("cannot open " + session.device +
                ": check the device name, that no other program holds it, and that you may use it (group dialout)");
#endif
        // openFailure keeps the one-line cause; the fuller hints go to standard error only for
        // result LUM_DEVICE_FAILED.
        session.openFailure = OneLineCause(session);
        if (call.result == LUM_DEVICE_FAILED) ExplainDeviceFailure(session);
        return kExitDeviceFailure;
    }
    // deviceOpen is what makes EndStation send EndLum.
    session.station.deviceOpen = true;
    return kExitDone;
}

bool RetryOpenLine(HostSession& session, std::string& why) {
    // The requested name is resolved again, since the device may have appeared since OpenLine;
    // unlike OpenLine nothing is printed.
    const DeviceName fitted = ResolveDeviceName(session.options.device);
    if (!fitted.ok) {
        why = fitted.error;
        return false;
    }
    session.device = fitted.name;
    ColdStartParams block = MakeColdStart(session, session.device);
    const CallResult call = CallDriver(session.station, LUM_COLD_START, &block, "ColdStart on " + session.device);
    if (call.result != LUM_DONE) {
        why = OneLineCause(session);
        return false;
    }
    session.station.deviceOpen = true;
    return true;
}

void ExplainDeviceFailure(const HostSession& session) {
    for (const std::string& line : DeviceFaultHint(session.device, CheckDevice(session.device))) Message(line);
}

int EndStation(HostSession& session) {
    int status = kExitDone;
    if (session.station.deviceOpen) {
        // deviceOpen is cleared even when EndLum fails, so a second EndStation does not call it
        // again.
        const CallResult call =
            CallDriver(session.station, LUM_END_LUM, nullptr, "EndLum: closing the link, logging off");
        session.station.deviceOpen = false;
        if (call.result != LUM_DONE) {
            ShowFailedCallLog("EndLum");
            Message("EndLum could not close " + session.device + " (result " + std::to_string(call.result) + ")");
            status = kExitDeviceFailure;
        }
    }
    // The simulator is stopped and the link removed whether or not EndLum succeeded.
    StopSimulator(session.simulator);
    if (!session.shortLink.empty()) RemoveSymbolicLink(session.shortLink);
    session.shortLink.clear();
    // FreeStation runs only when a context is present.
    if (session.station.context != nullptr) FreeStation(session.station);
    return status;
}

ParsedTag ParseTag(HostSession& session, std::int32_t command, const std::string& address) {
    ParsedTag tag;
    tag.params.address = address.c_str();
    // BlockParse requires count 84; every output field starts as kUntouched so the caller can tell
    // which ones the driver set.
    tag.params.count = command == LUM_BLOCK_PARSE ? 84 : 0;
    tag.params.unit = kUntouched;
    tag.params.pointKind = kUntouched;
    tag.params.pointNumber = kUntouched;
    tag.params.always255 = kUntouched;
    tag.params.always32 = kUntouched;
    const CallResult call = CallDriver(session.station, command, &tag.params, std::string());
    tag.result = call.result;
    tag.params.address = nullptr;  // the caller's string is not kept
    return tag;
}

int AddressedUnit(int translator, std::int32_t parsedUnit) {
    // On translator 0 the parse gives the digit's character code, so '7' (55) gives unit 7;
    // otherwise the number stands, and an untouched unit gives 0.
    if (translator == 0 && parsedUnit >= '0' && parsedUnit <= '9') return parsedUnit - '0';
    return parsedUnit == kUntouched ? 0 : parsedUnit;
}

std::string LineHint(const HostSession& session) {
    const Options& options = session.options;
    const int baud = options.baud != kUnset ? options.baud : session.driver.info.defaultBaud;
    return "check the cable to " + session.device + ", the baud rate (" + std::to_string(baud) +
           "), the translator kind (the station is set up for a " + TranslatorName(session.translator) +
           ": --translator 0|1), the unit number and the read time-out (--timeout-ms)";
}

}  // namespace lumhost
