#!/usr/bin/env bash
# Builds Tinkerloom and runs every test: first installs the Debian packages that are missing,
# then a release build with all tests, an AddressSanitizer + UndefinedBehaviorSanitizer build
# (by clang, with the fuzzers) with all tests, the Windows build cross-compiled with MinGW-w64
# and tested under Wine beside a ThreadSanitizer build of the threaded tests, and a short
# fuzzing run. Each stage is timed, and the times are printed at the end.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/packages.sh"
source "$root/tools/with-display.sh"
source "$root/tools/builds.sh"
source "$root/tools/windows_libpng.sh"

install_missing_packages "${tinkerloom_build_packages[@]}" "${tinkerloom_test_packages[@]}" \
    "${tinkerloom_windows_packages[@]}"
# libpng for tinkerloom-run.exe, which Debian has no MinGW-w64 package of: compiled once from
# its source package into the Windows build tree (seconds; skipped when it is there).
prepare_windows_libpng "$root/build-windows/third-party/libpng"
ensure_display
display_server="${tinkerloom_xvfb_pid:-}"

jobs=$(nproc)

# The tests on an X display run side by side, each on a display of its own from a pool: they
# mostly wait for the program they drive, so more of them run at once than there are cores.
gui_jobs="${TINKERLOOM_GUI_JOBS:-3}"
display_pool="$(mktemp)"
start_display_pool "$gui_jobs" "$display_pool"
trap 'stop_display_pool; rm -f "$display_pool"; [ -z "$display_server" ] || kill "$display_server" 2>/dev/null || true' EXIT

# run_tests BUILD_DIR LEFT_OUT [CTEST ARGS...]: every test but those labelled LEFT_OUT, in one
# ctest run. Those on a display each take one of the pool's, so at most gui_jobs of them run at
# once; they mostly wait for the program they drive, so the tests without a display run beside
# them, one per core.
run_tests() {
    local build="$1" left_out="$2"
    shift 2
    ctest --test-dir "$build" --output-on-failure --timeout 1800 -j $((jobs + gui_jobs)) \
        -LE "$left_out" --resource-spec-file "$display_pool" "$@"
}

# The processor time, user and system, of every process the script has waited for, in
# whole seconds: on a shared machine it says what a stage cost better than the clock does.
processor_seconds() {
    # Fields 16 and 17 of the script's own stat line: its waited-for children's user and
    # system time, in clock ticks.
    awk -v ticks="$(getconf CLK_TCK)" '{ printf "%d\n", ($16 + $17) / ticks }' "/proc/$$/stat"
}

# stage NAME COMMAND...: runs one stage and notes how long it took, on the clock and in
# processor time.
stage_times=()
stage() {
    local name="$1"
    shift
    printf '\n==== %s ====\n' "$name"
    local start=$SECONDS cpu_start
    cpu_start=$(processor_seconds)
    "$@"
    stage_times+=("$(printf '%5d s  %6d s of processor time  %s' $((SECONDS - start)) \
        $(($(processor_seconds) - cpu_start)) "$name")")
}

release_build() { configure_build release && cmake --build "$root/build" -j "$jobs"; }
# The package is tested (dpkg-deb, lintian, the installed program on an Xvfb of its own) from
# the release tree only; the Windows programs' tests belong to the Wine stage.
release_tests() { run_tests "$root/build" wine; }
asan_build() { configure_build asan && cmake --build "$root/build-asan" -j "$jobs"; }
asan_tests() { run_tests "$root/build-asan" 'package|wine'; }
# Only the run loop's tests run threads of their own; only they are built here.
tsan_build_and_tests() {
    configure_build tsan
    cmake --build "$root/build-tsan" -j "$jobs" --target tinkerloom_app_tests
    ctest --test-dir "$root/build-tsan" --output-on-failure --timeout 900 -j "$jobs" -L threads
}
fuzzing() { "$root/tools/fuzz.sh" 60; }
windows_build() { "$root/tools/test_windows.sh" "$root/build" build; }
# The tests under Wine mostly wait for Wine and the programs it runs, which leaves a core idle
# most of the time: the ThreadSanitizer build and its tests run beside them, with their output
# kept in a file and shown once both have ended.
windows_tests_beside_tsan() {
    local tsan_log tsan status=0
    tsan_log="$(mktemp)"
    tsan_build_and_tests >"$tsan_log" 2>&1 &
    tsan=$!
    "$root/tools/test_windows.sh" "$root/build" test || status=$?
    wait "$tsan" || status=$?
    printf '\n---- ThreadSanitizer build and the threaded tests ----\n'
    cat "$tsan_log"
    rm -f "$tsan_log"
    return "$status"
}

stage "Release build" release_build
stage "Release tests" release_tests
stage "AddressSanitizer and UndefinedBehaviorSanitizer build" asan_build
stage "AddressSanitizer and UndefinedBehaviorSanitizer tests" asan_tests
stage "Windows build" windows_build
stage "Tests under Wine, beside the ThreadSanitizer build and the threaded tests" \
    windows_tests_beside_tsan
stage "Fuzzing" fuzzing

printf '\n==== Stage times ====\n'
printf '%s\n' "${stage_times[@]}"
printf '\n==== All tests passed ====\n'
