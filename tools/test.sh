#!/usr/bin/env bash
# Builds Tinkerloom and runs every test: first installs the Debian packages that are missing,
# then a release build with all tests, an AddressSanitizer + UndefinedBehaviorSanitizer build
# with all tests, a ThreadSanitizer build of the threaded tests, a short fuzzing run, and the
# Windows build cross-compiled with MinGW-w64 and tested under Wine.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/packages.sh"
source "$root/tools/with-display.sh"

install_missing_packages "${tinkerloom_build_packages[@]}" "${tinkerloom_test_packages[@]}" \
    "${tinkerloom_windows_packages[@]}"
ensure_display

jobs=$(nproc)
export QT_QPA_PLATFORM=xcb
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# run_tests BUILD_DIR [CTEST ARGS...]: tests without a display in parallel, then those that
# share the X display one at a time.
run_tests() {
    local build="$1"
    shift
    ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$jobs" -LE 'gui|package|wine' "$@"
    ctest --test-dir "$build" --output-on-failure --timeout 900 -L gui "$@"
}

step() { printf '\n==== %s ====\n' "$*"; }

step "Release build and tests"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTINKERLOOM_WERROR=ON
cmake --build "$root/build" -j "$jobs"
run_tests "$root/build"
ctest --test-dir "$root/build" --output-on-failure --timeout 1200 -L package

step "AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTINKERLOOM_SANITIZE=address -DTINKERLOOM_BUILD_BENCHMARKS=OFF -DTINKERLOOM_WERROR=ON
cmake --build "$root/build-asan" -j "$jobs"
run_tests "$root/build-asan"

step "ThreadSanitizer build and the threaded tests"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTINKERLOOM_SANITIZE=thread -DTINKERLOOM_BUILD_BENCHMARKS=OFF -DTINKERLOOM_WERROR=ON
# Only the run loop's tests run threads of their own; only they are built here.
cmake --build "$root/build-tsan" -j "$jobs" --target tinkerloom_app_tests
ctest --test-dir "$root/build-tsan" --output-on-failure --timeout 900 -j "$jobs" -L threads

if [ -x "$root/tools/fuzz.sh" ]; then
    step "Fuzzing"
    "$root/tools/fuzz.sh" 60
fi

step "Windows build under Wine"
"$root/tools/test_windows.sh" "$root/build"

step "All tests passed"
