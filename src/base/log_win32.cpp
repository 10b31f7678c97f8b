// On Windows the host executable KESTRO.exe exports err(level, format, ...);
// the loader binds the driver's import to it when the DLL is loaded.
#include "base/log.h"

extern "C" __declspec(dllimport) int __cdecl err(int level, const char* format, ...);

namespace vorev {

HostErrFunction HostErr() { return &err; }

}  // namespace vorev
