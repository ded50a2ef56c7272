#!/usr/bin/env bash
# The Wine stage of the test command: cross-builds tinkerloom.exe, tinkerloom-run.exe, the tests
# and the packages with MinGW-w64 into build-windows/, then runs under Wine, in the X display
# that DISPLAY names:
#   - the unit tests of the core, display, presentation, front end and the runner's in-process
#     ones, and the tests of the Windows backends (ctest, with Wine as the emulator of each
#     Windows test program);
#   - tinkerloom.exe end to end, the zip's contents and the silent install (the Linux program
#     tinkerloom_wine_tests of LINUX_BUILD, built here if needed);
#   - tinkerloom-run.exe against LINUX_BUILD's tinkerloom-run on the shared programs and on
#     refused inputs, byte for byte (tinkerloom_wine_runner_tests, also of LINUX_BUILD).
#   tools/test_windows.sh LINUX_BUILD [build|test]
# With `build` it only builds, with `test` it only tests what a `build` left (the test command
# builds first, then runs the tests beside other work); without either it does both.
# One ready Wine prefix is made per run and started once for all the tests (starting one takes
# seconds); only the installer gets a fresh copy of it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_build="$1"
phase="${2:-all}"
case "$phase" in
all | build | test) ;;
*) echo "tools/test_windows.sh: unknown phase $phase (build or test)" >&2; exit 2 ;;
esac
windows_build="$root/build-windows"
jobs=$(nproc)
source "$root/tests/support/wine_prefix.sh"
source "$root/tools/builds.sh"
source "$root/tools/windows_libpng.sh"

if [ "$phase" != build ] && [ -z "${DISPLAY:-}" ]; then
    echo "tools/test_windows.sh needs an X display (tools/test.sh starts Xvfb)" >&2
    exit 1
fi
started=$(date +%s)
elapsed() { echo "[Wine stage: $(( $(date +%s) - started )) s] $*"; }

# build_windows_programs: only what the stage tests: the programs, the Windows test programs
# and the packages (which then need not build everything first); a unity build, as the Linux
# trees are (tools/builds.sh).
build_windows_programs() {
    prepare_windows_libpng "$windows_build/third-party/libpng"
    cmake -S "$root" -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTINKERLOOM_WERROR=ON \
        -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_UNITY_BUILD=ON \
        "${tinkerloom_cmake_launchers[@]}"
    cmake --build "$windows_build" -j "$jobs" --target tinkerloom tinkerloom-run tinkerloom_core_tests \
        tinkerloom_display_tests tinkerloom_render_tests tinkerloom_app_tests \
        tinkerloom_d3d11_tests tinkerloom_gpu_tests tinkerloom_window_win32_tests \
        tinkerloom_window_contract_win32_tests tinkerloom_debugger_tests tinkerloom_runner_tests
    cmake --build "$windows_build" --target package
    cmake --build "$linux_build" -j "$jobs" --target tinkerloom_wine_tests \
        tinkerloom_wine_runner_tests
    elapsed "built"
}

if [ "$phase" = build ]; then
    build_windows_programs
    exit 0
fi

wine_work="$(mktemp -d "${TMPDIR:-/tmp}/tinkerloom-wine-XXXXXX")"
cleanup() {
    stop_wine_prefix "$wine_work/tests"
    rm -rf "$wine_work"
}
trap cleanup EXIT

# The prefix is made while the build runs, or the tests wait for it: wineboot mostly waits.
make_wine_prefix "$wine_work/template" &
prefix_maker=$!
if [ "$phase" = all ]; then
    build_windows_programs
fi

wait "$prefix_maker" || { echo "the Wine prefix could not be made:" >&2; cat "$wine_work/template.log" >&2; exit 1; }
# Its services were started with their output in a file, so that ctest's pipes close when each
# test ends.
copy_wine_prefix "$wine_work/template" "$wine_work/tests"
start_wine_prefix "$wine_work/tests"
elapsed "prefix started"

export WINEPREFIX="$wine_work/tests" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
ctest --test-dir "$windows_build" --output-on-failure --timeout 600 -j "$jobs" -LE gui
ctest --test-dir "$windows_build" --output-on-failure --timeout 600 -L gui
unset WINEPREFIX
elapsed "Windows test programs"

TINKERLOOM_WINDOWS_BUILD="$windows_build" TINKERLOOM_WINE_TEMPLATE="$wine_work/template" \
    TINKERLOOM_WINE_PREFIX="$wine_work/tests" \
    ctest --test-dir "$linux_build" --output-on-failure --timeout 600 -L wine
elapsed "tinkerloom.exe end to end, its packages and tinkerloom-run.exe against Linux's"
