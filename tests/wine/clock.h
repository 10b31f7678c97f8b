// Seconds on a monotonic clock, for the checks that time a command.
#pragma once

namespace wine_checks {

double NowSeconds();

}  // namespace wine_checks
