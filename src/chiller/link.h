// The station's session with the translator: logging on, opening and closing
// the TRANSLATOR XL's link to the chiller, closing down and logging off. Short
// fixed telegram exchanges judged by the exact length of each reply.
//
// The session state in the StationContext (loggedOn, chillerOpen) is written
// here and nowhere else.
#pragma once

#include <cstdint>

#include "chiller/translator_kind.h"
#include "vorev/lum.h"

namespace vorev {

// The TRANSLATOR XL's logon password: one decimal digit.
constexpr char kXlLogonPasswordDigit = '7';

// Logs on; true on success, and then loggedOn is 1.
bool YorkInit(StationContext& station);

// Opens the XL link to the chiller; true on success, and then chillerOpen
// is 1.
bool OpenChiller(StationContext& station);

// Closes the link; true when the translator answered. Leaves chillerOpen as
// it is.
bool CloseChiller(StationContext& station);

// Closes the link after a setpoint write; true when the translator answered,
// and then chillerOpen is 0, so that the next block read opens it again.
bool CloseChillerAfterWrite(StationContext& station);

// What stands between the station and an exchange with the chiller.
enum class LinkFailure { kNone, kLogon, kCloseLink, kOpenLink };

// Whether a TRANSLATOR XL link that is open already is closed and opened
// afresh (writes) or used as it is (block reads).
enum class OpenLink { kKeepOpen, kReopen };

// Logs on unless logged on already; on a TRANSLATOR XL then opens the link
// as `open` asks. Stops at the first step that fails and names it; logs only
// the exchanges' own lines.
LinkFailure LogOnAndOpenLink(StationContext& station, OpenLink open);

// Forgets logon and link: the next read or write logs on afresh.
void ForgetLogon(StationContext& station);

// The steps of a station's close-down: close the link, pause, log off. The
// two lines are logged at `level` before closing the link and before logging
// off.
struct CloseDownSteps {
    int level;
    const char* closingLine;
    const char* loggingOffLine;
    bool discardInputFirst;  // discard waiting input before anything else
    bool pauseAfterLogoff;   // the pause after the logoff, too
};
void CloseDown(StationContext& station, const CloseDownSteps& steps);

// Logs off before the device closes: the logoff, its 11-byte answer into rx
// (traced), then waits for the line to fall quiet.
void LogOffBeforeClosing(StationContext& station);

}  // namespace vorev
