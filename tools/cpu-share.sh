#!/usr/bin/env bash
# Measures how much of one processor core the desktop program takes in the states where a user
# leaves it: with no program, with the demo paused (F2), with the File menu or the Open dialog
# (F1) open over the running demo, and with the demo running at 600 instructions a second (the
# default rate).
# Each state gets a program of its own on a private Xvfb; after it has settled, the processor
# time of the program's process (all its threads, user and system) is read from /proc before
# and after the measuring time, and the share of one core is printed per state.
#
# With --wine, tinkerloom.exe runs under Wine in a Wine prefix of its own, and the processor
# time of its Wine server, which carries much of a Windows program's waiting and messages, is
# given beside the program's.
#
# usage: tools/cpu-share.sh [--seconds N] [--wine] [BUILD_DIR]
#   --seconds N  how long each state is measured (default: 10)
#   --wine       measure tinkerloom.exe of a Windows build (default BUILD_DIR: build-windows)
#   BUILD_DIR    where tinkerloom and the demo were built (default: build)
# Needs: xvfb, xdotool (Debian packages), and wine for --wine. A figure, not a test: on a busy
# machine the shares come out higher than on an idle one.
set -euo pipefail

project=$(cd "$(dirname "$0")/.." && pwd)
source "$project/tools/with-display.sh"

seconds=10
wine=""
while [[ $# -gt 0 ]]; do
    case "$1" in
    --seconds)
        seconds=${2:?"cpu-share: --seconds needs a number"}
        shift 2
        ;;
    --wine)
        wine=yes
        shift
        ;;
    *) break ;;
    esac
done
if [[ -n "$wine" ]]; then
    build_dir=$(cd "${1:-"$project/build-windows"}" && pwd)
    program="$build_dir/bin/tinkerloom.exe"
    demo="$build_dir/bin/demo.ch8"
else
    build_dir=$(cd "${1:-"$project/build"}" && pwd)
    program="$build_dir/bin/tinkerloom"
    demo="$build_dir/share/tinkerloom/demo.ch8"
fi
# Past the start: the Windows program repaints its window four times a second for its first
# three seconds (under Wine a picture presented before the window is mapped is lost).
settle_seconds=4

for needed in "$program" "$demo"; do
    if [[ ! -f "$needed" ]]; then
        echo "cpu-share: $needed is missing; build the targets tinkerloom and tinkerloom_demo" >&2
        exit 1
    fi
done
for tool in Xvfb xdotool ${wine:+wine wineserver}; do
    command -v "$tool" >/dev/null || {
        echo "cpu-share: $tool is missing (Debian packages xvfb, xdotool)" >&2
        exit 1
    }
done

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
launcher_pid=""
cleanup() {
    [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null
    [[ -n "$launcher_pid" ]] && kill "$launcher_pid" 2>/dev/null
    [[ -n "$wine" ]] && stop_wine_prefix "$work/prefix"
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

start_private_display 1024x768 || { echo "cpu-share: Xvfb did not start" >&2; exit 1; }
xvfb_pid=$tinkerloom_xvfb_pid

wineserver_pid=""
if [[ -n "$wine" ]]; then
    source "$project/tests/support/wine_prefix.sh"
    echo "making a Wine prefix (some seconds)"
    make_wine_prefix "$work/prefix"
    start_wine_prefix "$work/prefix"
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    # The prefix's server: the wineserver (wineserver64 on some systems) that works in a folder
    # Wine names after the prefix's device and inode.
    server_folder="server-$(printf '%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")"
    for candidate in $(pgrep -u "$(id -u)" wineserver || true); do
        if [[ "$(readlink "/proc/$candidate/cwd" 2>/dev/null)" == */"$server_folder" ]]; then
            wineserver_pid=$candidate
        fi
    done
    [[ -n "$wineserver_pid" ]] || { echo "cpu-share: the prefix's wineserver is not running" >&2; exit 1; }
fi

# The user and system time of a process in clock ticks: fields 14 and 15 of its stat line,
# counted after the command name in parentheses, which may hold blanks.
processor_ticks() {
    local stat
    stat=$(<"/proc/$1/stat")
    awk '{ print $12 + $13 }' <<<"${stat##*) }"
}

now_seconds() { date +%s.%N; }

# wait_for DESCRIPTION SECONDS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds; gives up after SECONDS, saying what it waited for.
wait_for() {
    local description="$1" limit="$2"
    shift 2
    local tries
    for tries in $(seq $((limit * 10))); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    echo "cpu-share: gave up after ${limit} s waiting for $description" >&2
    return 1
}

main_window=""
find_main_window() {
    if [[ -n "$wine" ]]; then
        # Wine's process for the program is not the one started: the window names it.
        main_window=$(xdotool search --onlyvisible --name '^Tinkerloom' 2>/dev/null | head -n 1)
        [[ -n "$main_window" ]] || return 1
        program_pid=$(xdotool getwindowpid "$main_window" 2>/dev/null) && [[ -n "$program_pid" ]]
        return
    fi
    main_window=$(xdotool search --onlyvisible --pid "$program_pid" --name '^Tinkerloom' \
        2>/dev/null | head -n 1) && [[ -n "$main_window" ]]
}

# A visible window of the program besides the main window: a menu's popup or a dialog.
other_window_named() {
    local candidate
    for candidate in $(xdotool search --onlyvisible --pid "$program_pid" --name "$1" 2>/dev/null); do
        [[ "$candidate" != "$main_window" ]] && return 0
    done
    return 1
}
menu_is_open() { other_window_named '.*'; }
open_dialog_is_open() { other_window_named '^Open ROM'; }

press_in_main_window() {
    xdotool windowfocus --sync "$main_window" 2>/dev/null || true
    xdotool key --clearmodifiers "$1"
}

# measure STATE ARGUMENTS...: starts the program with ARGUMENTS, brings it into STATE, lets it
# settle and prints its share of one core over the measuring time.
measure() {
    local state="$1"
    shift
    if [[ -n "$wine" ]]; then
        (cd "$work" && exec wine "$program" "$@") >"$work/program.log" 2>&1 &
        launcher_pid=$!
        program_pid=""
    else
        (cd "$work" && exec "$program" "$@") >"$work/program.log" 2>&1 &
        program_pid=$!
    fi
    wait_for "the main window of: $program $*" 20 find_main_window || {
        cat "$work/program.log" >&2
        exit 1
    }
    case "$state" in
    paused) press_in_main_window F2 ;;
    menu)
        press_in_main_window alt+f
        wait_for "the File menu to open" 10 menu_is_open || exit 1
        ;;
    dialog)
        press_in_main_window F1
        wait_for "the Open dialog to open" 20 open_dialog_is_open || exit 1
        ;;
    esac
    sleep "$settle_seconds"
    local ticks_before ticks_after server_before=0 server_after=0 start end
    start=$(now_seconds)
    ticks_before=$(processor_ticks "$program_pid")
    [[ -n "$wineserver_pid" ]] && server_before=$(processor_ticks "$wineserver_pid")
    sleep "$seconds"
    ticks_after=$(processor_ticks "$program_pid")
    [[ -n "$wineserver_pid" ]] && server_after=$(processor_ticks "$wineserver_pid")
    end=$(now_seconds)
    if [[ "$state" == menu || "$state" == dialog ]]; then
        other_window_named '.*' || echo "cpu-share: the $state closed while it was measured" >&2
    fi
    kill "$program_pid" 2>/dev/null
    if [[ -n "$wine" ]]; then
        wait "$launcher_pid" 2>/dev/null || true
        launcher_pid=""
        # The next program's window must not be taken for this one's.
        wait_for "the window to close" 20 bash -c '! xdotool search --onlyvisible --name "^Tinkerloom" >/dev/null 2>&1'
    else
        wait "$program_pid" 2>/dev/null || true
    fi
    program_pid=""
    awk -v ticks=$((ticks_after - ticks_before)) -v server=$((server_after - server_before)) \
        -v hz="$(getconf CLK_TCK)" -v from="$start" -v to="$end" -v state="$state" \
        -v wine="$wine" \
        'BEGIN { printf "%-28s %6.1f %% of one core over %.1f s", state, \
                 100 * ticks / hz / (to - from), to - from
                 if (wine) printf ", and the Wine server %.1f %%", 100 * server / hz / (to - from)
                 printf "\n" }'
}

echo "tinkerloom: $program"
measure "no program"
measure paused "$demo"
measure menu "$demo"
measure dialog "$demo"
measure "demo at 600/s" "$demo"
