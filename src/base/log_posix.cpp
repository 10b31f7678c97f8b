// Linux hosts export err(level, format, ...) from their executable. glibc has
// an err(3) of its own that prints and ends the process, so the driver looks
// the host's up by name and refuses glibc's; a process without one gets the
// lines on standard error with their level.
#include <dlfcn.h>
#include <gnu/lib-names.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "base/log.h"

namespace vorev {
namespace {

int StandardErrorLog(int level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

int StandardErrorLog(int level, const char* format, ...) {
    char line[kMaxLogLine + 1];
    va_list args;
    va_start(args, format);
    FormatLine(line, sizeof line, format, args);
    va_end(args);
    (void)std::fprintf(stderr, "vorev [%d] %s\n", level, line);  // nowhere else to report a failure
    return 0;
}

HostErrFunction FindHostErr() {
    void* found = dlsym(RTLD_DEFAULT, "err");
    if (found == nullptr) return &StandardErrorLog;
    void* libc = dlopen(LIBC_SO, RTLD_LAZY | RTLD_NOLOAD);
    if (libc != nullptr) {
        void* libcErr = dlsym(libc, "err");
        dlclose(libc);
        if (found == libcErr) return &StandardErrorLog;
    }
    return reinterpret_cast<HostErrFunction>(found);
}

std::atomic<HostErrFunction> g_hostErr{nullptr};

}  // namespace

HostErrFunction HostErr() {
    HostErrFunction function = g_hostErr.load(std::memory_order_acquire);
    if (function == nullptr) {
        function = FindHostErr();
        g_hostErr.store(function, std::memory_order_release);
    }
    return function;
}

}  // namespace vorev
