/* The public header compiles as C, and its records have the host's sizes. */
#include "vorev/lum.h"

_Static_assert(sizeof(StationContext) == LUM_CONTEXT_SIZE, "context size seen from C");
_Static_assert(sizeof(PortSettings) == 22, "PortSettings seen from C");
_Static_assert(sizeof(DriverRequest) == (sizeof(void*) == 4 ? 20 : 32), "DriverRequest seen from C");

int vorev_c_context_size(void) { return (int)sizeof(StationContext); }
