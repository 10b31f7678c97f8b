// What a pseudo-terminal under Wine cannot show, written down as skipped
// cases with the reason. (Whether a second open of the port is refused is
// probed by the station checks: Windows refuses it, Wine grants it.)
#include "checks.h"

namespace wine_checks {

void ReportWhatWineCannotShow(Report& report) {
    report.Skip("DTR and RTS line levels",
                "a pseudo-terminal has no modem lines, so the levels the DCB's fDtrControl and fRtsControl give "
                "cannot be observed; the DCB the driver builds is checked by the unit tests");
    report.Skip("baud rate, data bits, parity and stop bits on the line",
                "a pseudo-terminal carries bytes without bit timing or framing; the settings are only kept");
}

}  // namespace wine_checks
