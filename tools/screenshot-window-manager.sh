#!/usr/bin/env bash
# Makes the README's picture of the window as a window manager frames it: Tinkerloom under
# openbox on a virtual X server, running an XO-CHIP game by its own rules, captured from the
# screen with the frame and its title bar ("Tinkerloom - TITLE (platform)").
#
# usage: tools/screenshot-window-manager.sh [BUILD_DIR] [OUTPUT_DIR]
#   BUILD_DIR   where tinkerloom was built (default: build)
#   OUTPUT_DIR  where the picture goes (default: docs)
# Needs: xvfb, openbox, xdotool, x11-utils, imagemagick (Debian packages) and the shared
# test programs beside the project (../shared/roms).
set -euo pipefail

project=$(cd "$(dirname "$0")/.." && pwd)
source "$project/tools/with-display.sh"
build_dir=$(cd "${1:-"$project/build"}" && pwd)
output_dir=${2:-"$project/docs"}
program="$build_dir/bin/tinkerloom"
game="$project/../shared/roms/xo-chip/superOctoTrackXO.ch8"

for needed in "$program" "$game"; do
    if [[ ! -f "$needed" ]]; then
        echo "screenshot-window-manager: $needed is missing" >&2
        exit 1
    fi
done
for tool in Xvfb openbox xdotool xwininfo import convert; do
    command -v "$tool" >/dev/null || {
        echo "screenshot-window-manager: $tool is missing" >&2
        exit 1
    }
done

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
program_pid=""
cleanup() {
    [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

start_private_display 800x600 || { echo "screenshot-window-manager: Xvfb did not start" >&2; exit 1; }
xvfb_pid=$tinkerloom_xvfb_pid
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

(cd "$work" && exec "$program" --rules by-program "$game") >"$work/program.log" 2>&1 &
program_pid=$!

window=""
for _ in $(seq 150); do
    window=$(xdotool search --name '^Tinkerloom - ' 2>/dev/null | head -n 1) && [[ -n "$window" ]] && break
    sleep 0.1
done
[[ -n "$window" ]] || {
    echo "screenshot-window-manager: no window titled \"Tinkerloom - ...\": $(cat "$work/program.log")" >&2
    exit 1
}

# The frame is the top-level window openbox made around ours: the child of the root that
# holds it. xwininfo's "Absolute upper-left" is the screen position, not shifted by the frame.
frame=""
for _ in $(seq 100); do
    root=$(xwininfo -root | awk '/Window id:/ {print $4}')
    # Walk up to the child of the root.
    current=$window
    while true; do
        parent=$(xwininfo -id "$current" -tree | awk '/Parent window id:/ {print $4}')
        [[ -z "$parent" || "$parent" == "$root" ]] && break
        current=$parent
    done
    frame=$current
    [[ "$frame" != "$window" ]] && break
    sleep 0.1
done
[[ "$frame" != "$window" ]] || { echo "screenshot-window-manager: openbox put no frame around the window" >&2; exit 1; }

geometry() {
    xwininfo -id "$frame" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {printf "%dx%d+%d+%d\n", w, h, x, y}'
}

# Waits until the game has drawn (more than a few colours in the window) and two captures in a
# row agree on the frame's place, then cuts the frame out of a capture of the whole screen.
previous=""
for _ in $(seq 300); do
    sleep 0.2
    now=$(geometry)
    import -window root "$work/screen.png" 2>/dev/null || continue
    colours=$(convert "$work/screen.png" -crop "$now" +repage -format %k info:)
    if [[ "$now" == "$previous" ]] && ((colours > 8)); then
        mkdir -p "$output_dir"
        convert "$work/screen.png" -crop "$now" +repage "$output_dir/window-openbox.png"
        echo "wrote $output_dir/window-openbox.png (frame at $now)"
        exit 0
    fi
    previous=$now
done
echo "screenshot-window-manager: the frame never settled with the game drawn (last: $previous)" >&2
exit 1
