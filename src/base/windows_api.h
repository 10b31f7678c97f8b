// The Windows API as the driver's Windows files use it: without the parts
// the driver never needs, and without the min and max macros, which would
// break std::min and std::max.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
