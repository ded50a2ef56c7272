#!/usr/bin/env bash
# tools/busy-test.sh: the tests that drive real programs on an X display, on a machine as busy
# as a developer's that is compiling: three busy processes per core keep every core loaded
# while the gui and soak labels run in the release build and the AddressSanitizer build, and
# the Wine stage (tools/test_windows.sh) runs, three rounds in a row. Every round must pass.
# Builds what is missing as tools/test.sh does (before the busy processes start), starts its
# own X display, prints the load average at each step and a summary at the end, and stops
# the busy processes it started. Exits non-zero when a test failed in any round.
#   tools/busy-test.sh [ROUNDS]        (3 when not given)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/packages.sh"
source "$root/tools/with-display.sh"
source "$root/tools/builds.sh"

rounds="${1:-3}"
cores=$(nproc)
busy_count=$((3 * cores))

install_missing_packages "${tinkerloom_build_packages[@]}" "${tinkerloom_test_packages[@]}" \
    "${tinkerloom_windows_packages[@]}"
for kind in release asan; do
    build="$root/build"
    [ "$kind" = asan ] && build="$root/build-asan"
    printf '\n==== %s build ====\n' "$kind"
    configure_build "$kind" >/dev/null
    cmake --build "$build" -j "$cores"
done

load_average() { cut -d' ' -f1-3 /proc/loadavg; }

start_private_display
busy=()
load_sampler=""
load_log="$(mktemp)"
stop_all() {
    local pid
    for pid in "${busy[@]}" $load_sampler; do
        kill "$pid" 2>/dev/null || true
    done
    kill "$tinkerloom_xvfb_pid" 2>/dev/null || true
    rm -f "$load_log"
}
trap stop_all EXIT
for _ in $(seq 1 "$busy_count"); do
    bash -c 'while :; do :; done' &
    busy+=($!)
done
# The one-minute load average every ten seconds, for the summary.
(while :; do cut -d' ' -f1 /proc/loadavg >>"$load_log"; sleep 10; done) &
load_sampler=$!
echo "$busy_count busy processes on $cores cores (${busy[*]}); X display $DISPLAY"

# step NAME COMMAND...: runs one step of a round, noting its outcome, time and load.
results=()
failed=0
step() {
    local name="$1"
    shift
    printf '\n==== round %s: %s; load average %s ====\n' "$round" "$name" "$(load_average)"
    local start=$SECONDS outcome=passed
    "$@" || { outcome=FAILED; failed=1; }
    results+=("$(printf 'round %s  %-30s %-6s %5d s  load average at its end %s' "$round" \
        "$name" "$outcome" $((SECONDS - start)) "$(load_average)")")
}
x_tests() { ctest --test-dir "$1" --output-on-failure --timeout 3600 -L 'gui|soak'; }

for round in $(seq 1 "$rounds"); do
    step "gui and soak, release" x_tests "$root/build"
    step "gui and soak, AddressSanitizer" x_tests "$root/build-asan"
    step "Wine" "$root/tools/test_windows.sh" "$root/build"
done

printf '\n==== Summary ====\n'
printf '%s\n' "${results[@]}"
sort -n "$load_log" | awk '{ v[NR] = $1; sum += $1 } END {
    if (NR) printf "one-minute load average over the run: min %s, mean %.2f, max %s (%d samples)\n",
        v[1], sum / NR, v[NR], NR }'
if [ "$failed" -ne 0 ]; then
    echo "A test failed under load."
fi
exit $failed
