/*
 * Loads the driver with dlopen and looks up LumMain by name. Driver() keeps the first result in a
 * function-local static, so a failed load stays failed for the whole process, and the handle is
 * never closed.
 */
#include <dlfcn.h>

#include "support/driver_library.h"

#ifndef VOREV_LIBRARY
#error "VOREV_LIBRARY names the driver library"
#endif

namespace vorev_test {

DriverLibrary LoadDriverLibrary(const std::string& path) {
    DriverLibrary library;
    // RTLD_NOW binds every undefined symbol now, so one that cannot be resolved fails this call
    // instead of a later one.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        library.error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown reason");
        return library;
    }
    void* entry = dlsym(handle, "LumMain");
    if (entry == nullptr) {
        library.error = path + " has no LumMain";
        return library;
    }
    library.lumMain = reinterpret_cast<LumMainFunction>(entry);
    return library;
}

std::string BuiltDriverPath() { return VOREV_LIBRARY; }

const DriverLibrary& Driver() {
    static const DriverLibrary library = LoadDriverLibrary(BuiltDriverPath());
    return library;
}

}  // namespace vorev_test
