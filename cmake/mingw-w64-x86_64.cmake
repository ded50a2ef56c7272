# Cross-builds Tinkerloom for 64-bit Windows with Debian's MinGW-w64 (the posix-thread
# variant, packages g++-mingw-w64-x86-64-posix and mingw-w64-x86-64-dev):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# tinkerloom-run.exe also needs zlib (libz-mingw-w64-dev) and a libpng compiled first by
# tools/windows_libpng.sh into build-windows/third-party/libpng.
# Tests then run under Wine (tests/support/wine_run.sh is the emulator ctest puts before each
# Windows test program).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(tinkerloom_mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${tinkerloom_mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tinkerloom_mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${tinkerloom_mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${tinkerloom_mingw_prefix})
# Programs run on the build machine; libraries and headers come from the target's root.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and the thread library go into each executable, so that a program
# runs from a folder that holds nothing but itself and its data.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tests/support/wine_run.sh"
    CACHE FILEPATH "Runs a Windows program of the build under Wine")
