#!/usr/bin/env bash
# Builds Tinkerloom and runs every test: first installs the Debian packages that are missing,
# then a release build with all tests, an AddressSanitizer + UndefinedBehaviorSanitizer build
# with all tests, a ThreadSanitizer build of the threaded tests, a short fuzzing run, and the
# Windows build cross-compiled with MinGW-w64 and tested under Wine. Each stage is timed, and
# the times are printed at the end.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/packages.sh"
source "$root/tools/with-display.sh"
source "$root/tools/builds.sh"

install_missing_packages "${tinkerloom_build_packages[@]}" "${tinkerloom_test_packages[@]}" \
    "${tinkerloom_windows_packages[@]}"
ensure_display

jobs=$(nproc)

# run_tests BUILD_DIR [CTEST ARGS...]: tests without a display in parallel, then those that
# share the X display one at a time.
run_tests() {
    local build="$1"
    shift
    ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$jobs" -LE 'gui|package|wine' "$@"
    ctest --test-dir "$build" --output-on-failure --timeout 1800 -L gui "$@"
}

# stage NAME COMMAND...: runs one stage and notes how long it took.
stage_times=()
stage() {
    local name="$1"
    shift
    printf '\n==== %s ====\n' "$name"
    local start=$SECONDS
    "$@"
    stage_times+=("$(printf '%5d s  %s' $((SECONDS - start)) "$name")")
}

release_build() { configure_build release && cmake --build "$root/build" -j "$jobs"; }
release_tests() {
    run_tests "$root/build"
    ctest --test-dir "$root/build" --output-on-failure --timeout 1200 -L package
}
asan_build() { configure_build asan && cmake --build "$root/build-asan" -j "$jobs"; }
asan_tests() { run_tests "$root/build-asan"; }
# Only the run loop's tests run threads of their own; only they are built here.
tsan_build_and_tests() {
    configure_build tsan
    cmake --build "$root/build-tsan" -j "$jobs" --target tinkerloom_app_tests
    ctest --test-dir "$root/build-tsan" --output-on-failure --timeout 900 -j "$jobs" -L threads
}
fuzzing() { "$root/tools/fuzz.sh" 60; }
windows_under_wine() { "$root/tools/test_windows.sh" "$root/build"; }

stage "Release build" release_build
stage "Release tests" release_tests
stage "AddressSanitizer and UndefinedBehaviorSanitizer build" asan_build
stage "AddressSanitizer and UndefinedBehaviorSanitizer tests" asan_tests
stage "ThreadSanitizer build and the threaded tests" tsan_build_and_tests
stage "Fuzzing" fuzzing
stage "Windows build under Wine" windows_under_wine

printf '\n==== Stage times ====\n'
printf '%s\n' "${stage_times[@]}"
printf '\n==== All tests passed ====\n'
