#!/usr/bin/env bash
# tools/busy-test.sh: the tests that drive the real program under X (labels gui and soak), in
# the release build and the AddressSanitizer build, while two busy processes keep both cores
# loaded, as when the test command runs beside two other builds. Builds what is missing as
# tools/test.sh does, starts its own X display, and stops the busy processes at the end.
# Exits non-zero when a test failed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/packages.sh"
source "$root/tools/with-display.sh"
source "$root/tools/builds.sh"

install_missing_packages "${tinkerloom_build_packages[@]}" "${tinkerloom_test_packages[@]}"
jobs=$(nproc)
for kind in release asan; do
    build="$root/build"
    [ "$kind" = asan ] && build="$root/build-asan"
    printf '\n==== %s build ====\n' "$kind"
    configure_build "$kind" >/dev/null
    cmake --build "$build" -j "$jobs"
done

start_private_display
busy=()
stop_all() {
    local pid
    for pid in "${busy[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    kill "$tinkerloom_xvfb_pid" 2>/dev/null || true
}
trap stop_all EXIT
for _ in 1 2; do
    bash -c 'while :; do :; done' &
    busy+=($!)
done
echo "Busy processes ${busy[*]}; X display $DISPLAY"

failed=0
for build in "$root/build" "$root/build-asan"; do
    printf '\n==== gui and soak tests in %s, load average %s ====\n' "${build##*/}" \
        "$(cut -d' ' -f1-3 /proc/loadavg)"
    ctest --test-dir "$build" --output-on-failure --timeout 1800 -L 'gui|soak' || failed=1
done
printf '\n==== load average at the end: %s ====\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
exit $failed
