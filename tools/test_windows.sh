#!/usr/bin/env bash
# The Wine stage of the test command: cross-builds tinkerloom.exe, its tests and its packages
# with MinGW-w64 into build-windows/, then runs under Wine, in the X display that DISPLAY names:
#   - the unit tests of the core, display, presentation and front end, and the Direct3D 11
#     renderer tests (ctest, with Wine as the emulator of each Windows test program);
#   - tinkerloom.exe end to end, the zip's contents and the silent install (the Linux program
#     tinkerloom_wine_tests of LINUX_BUILD, built here if needed).
#   tools/test_windows.sh LINUX_BUILD
# Every test runs in a copy of one ready Wine prefix, made once per run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_build="$1"
windows_build="$root/build-windows"
jobs=$(nproc)
source "$root/tests/support/wine_prefix.sh"

if [ -z "${DISPLAY:-}" ]; then
    echo "tools/test_windows.sh needs an X display (tools/test.sh starts Xvfb)" >&2
    exit 1
fi
started=$(date +%s)

wine_work="$(mktemp -d "${TMPDIR:-/tmp}/tinkerloom-wine-XXXXXX")"
cleanup() {
    stop_wine_prefix "$wine_work/unit"
    rm -rf "$wine_work"
}
trap cleanup EXIT

echo "Making a ready Wine prefix"
make_wine_prefix "$wine_work/template"

cmake -S "$root" -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTINKERLOOM_WERROR=ON
cmake --build "$windows_build" -j "$jobs"
cmake --build "$windows_build" --target package
cmake --build "$linux_build" -j "$jobs" --target tinkerloom_wine_tests

# The unit tests share one started prefix: its services were started with their output in a
# file, so that ctest's pipes close when each test ends.
copy_wine_prefix "$wine_work/template" "$wine_work/unit"
start_wine_prefix "$wine_work/unit"
export WINEPREFIX="$wine_work/unit" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
ctest --test-dir "$windows_build" --output-on-failure --timeout 600 -j "$jobs" -LE gui
ctest --test-dir "$windows_build" --output-on-failure --timeout 600 -L gui
stop_wine_prefix "$wine_work/unit"
unset WINEPREFIX

TINKERLOOM_WINDOWS_BUILD="$windows_build" TINKERLOOM_WINE_TEMPLATE="$wine_work/template" \
    ctest --test-dir "$linux_build" --output-on-failure --timeout 600 -L wine

echo "The Wine stage took $(( $(date +%s) - started )) s"
