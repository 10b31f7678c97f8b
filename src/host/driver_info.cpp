#include <cstddef>

#include "host/commands.h"

namespace vorev {
namespace {

// The banner is laid out as it shows.
// clang-format off
// Code page 437 bytes of the banner's frame and shading.
#define CP437_TOP_LEFT "\xC9"
#define CP437_TOP_RIGHT "\xBB"
#define CP437_BOTTOM_LEFT "\xC8"
#define CP437_BOTTOM_RIGHT "\xBC"
#define CP437_SIDE "\xBA"
#define CP437_BAR5 "\xCD\xCD\xCD\xCD\xCD"
#define CP437_BAR59 CP437_BAR5 CP437_BAR5 CP437_BAR5 CP437_BAR5 CP437_BAR5 CP437_BAR5 \
    CP437_BAR5 CP437_BAR5 CP437_BAR5 CP437_BAR5 CP437_BAR5 "\xCD\xCD\xCD\xCD"
#define CP437_FULL5 "\xDB\xDB\xDB\xDB\xDB"
#define CP437_DARK6 "\xB2\xB2\xB2\xB2\xB2\xB2"
#define CP437_MEDIUM6 "\xB1\xB1\xB1\xB1\xB1\xB1"
#define CP437_LIGHT6 "\xB0\xB0\xB0\xB0\xB0\xB0"

// Six lines, each a line feed, one space and 61 characters; a last line feed.
constexpr char kBanner[] =
    "\n " CP437_TOP_LEFT CP437_BAR59 CP437_TOP_RIGHT
    "\n " CP437_SIDE " " CP437_FULL5 CP437_DARK6 CP437_MEDIUM6 CP437_LIGHT6 " L U M Y O "
    CP437_LIGHT6 CP437_MEDIUM6 CP437_DARK6 CP437_FULL5 " " CP437_SIDE
    "\n " CP437_SIDE "           YORK INTERNATIONAL , driver Installed.          " CP437_SIDE
    "\n " CP437_SIDE "               V.I.D ezuzoduz , Assci Protocol             " CP437_SIDE
    "\n " CP437_SIDE "       Chiller monitor and setpoint driver, Version 7.00   " CP437_SIDE
    "\n " CP437_BOTTOM_LEFT CP437_BAR59 CP437_BOTTOM_RIGHT
    "\n";

// clang-format on

static_assert(sizeof kBanner - 1 == 379, "the banner is 379 bytes");

constexpr char kEquipmentName[] = "YORK INTERNATIONAL";

}  // namespace

std::int32_t GetDriverInfo(DriverRequest* request) {
    auto* info = static_cast<DriverInfo*>(request->params);
    info->hostWord80 = 80;
    info->equipmentName = kEquipmentName;
    info->banner = kBanner;
    info->contextSize = LUM_CONTEXT_SIZE;
    info->hostWord4 = 4;
    info->defaultBaud = 9600;
    info->defaultDataBits = 8;
    info->defaultStopBits = 0;
    info->defaultParity = 0;
    info->hostWord1 = 1;
    return LUM_DONE;
}

}  // namespace vorev
