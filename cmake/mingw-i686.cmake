# Cross toolchain for the 32-bit Windows DLL: Debian's MinGW-w64 i686 compilers
# (packages g++-mingw-w64-i686 and binutils-mingw-w64-i686).
#   cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(VOREV_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VOREV_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VOREV_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${VOREV_MINGW_TRIPLET}-windres)
set(CMAKE_DLLTOOL ${VOREV_MINGW_TRIPLET}-dlltool)

# Headers and libraries come from the target's sysroot only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VOREV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The MinGW runtime (libgcc, libstdc++, and winpthread where the thread model
# needs it) is linked in, so the DLL and the test host need only system DLLs.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
