#!/usr/bin/env bash
# Makes the README's screenshots of the real program under a virtual X server: the demo's
# first screen (CHIP-8, 64 x 32) and its MEGA-CHIP screen, and Wonky Pong (from
# ../shared/roms, skipped when that folder is absent) by its own rules through phosphor.fx.
#
# usage: tools/screenshots.sh [BUILD_DIR] [OUTPUT_DIR]
#   BUILD_DIR   where tinkerloom was built (default: build)
#   OUTPUT_DIR  where the pictures go (default: docs)
# Needs: xvfb, xdotool, imagemagick (Debian packages).
set -euo pipefail

project=$(cd "$(dirname "$0")/.." && pwd)
source "$project/tools/with-display.sh"
build_dir=$(cd "${1:-"$project/build"}" && pwd)
output_dir=${2:-"$project/docs"}
program="$build_dir/bin/tinkerloom"
demo="$build_dir/share/tinkerloom/demo.ch8"
phosphor="$build_dir/share/tinkerloom/phosphor.fx"
pong="$project/../shared/roms/xo-chip/wonkypong.ch8"

for needed in "$program" "$demo" "$phosphor"; do
    if [[ ! -f "$needed" ]]; then
        echo "screenshots: $needed is missing; build the project first (tools/run.sh builds it)" >&2
        exit 1
    fi
done
for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || {
        echo "screenshots: $tool is missing (Debian packages xvfb, xdotool, imagemagick)" >&2
        exit 1
    }
done

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
    [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

start_private_display 1024x768 || { echo "screenshots: Xvfb did not start" >&2; exit 1; }
xvfb_pid=$tinkerloom_xvfb_pid

# start_program FOLDER ARGUMENTS...: starts the program in FOLDER (where it looks for
# shaders.fx first) and waits for its window.
window=""
start_program() {
    local folder=$1
    shift
    (cd "$folder" && exec "$program" "$@") >"$work/program.log" 2>&1 &
    program_pid=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --name '^Tinkerloom' 2>/dev/null | head -n 1) && [[ -n "$window" ]] && break
        sleep 0.1
    done
    [[ -n "$window" ]] || { echo "screenshots: no window appeared: $(cat "$work/program.log")" >&2; exit 1; }
}

stop_program() {
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
}

start_program "$work" "$demo"

# Counts the pixels of one colour in a capture of the window.
pixels_of() {
    convert "$1" -format %c histogram:info:- |
        awk -F: -v colour="$2" 'index($0, colour) {s += $1} END {print s + 0}'
}

# Waits until the window shows `colour` on at least `count` pixels, the same number in two
# captures in a row (the screen has finished drawing), then saves the last as `name`.
capture_when() {
    local colour=$1 count=$2 name=$3 previous=-1 now
    for _ in $(seq 300); do
        sleep 0.2
        import -window "$window" "$work/capture.png" 2>/dev/null || continue
        now=$(pixels_of "$work/capture.png" "$colour")
        if ((now >= count && now == previous)); then
            cp "$work/capture.png" "$output_dir/$name"
            echo "wrote $output_dir/$name"
            return 0
        fi
        previous=$now
    done
    echo "screenshots: the window never showed $colour for $name" >&2
    return 1
}

mkdir -p "$output_dir"
# The first screen: its title in the lit colour RGB(43, 68, 109).
capture_when "rgb(43,68,109)" 2000 screenshot-lores.png
# The MEGA-CHIP screen: its red bar, RGB(224, 72, 72).
capture_when "rgb(224,72,72)" 800 screenshot-megachip.png

# Wonky Pong erases and redraws its ball and paddles, so that most frames lack some of them;
# under phosphor.fx a pixel erased since the previous frame still glows at half its colour,
# RGB(76, 106, 115) between the lit RGB(43, 68, 109) and the dark pixel. The capture waits for
# a moment that shows both a lit pixel and an afterglow.
capture_glow() {
    local name=$1 lit glow
    for _ in $(seq 300); do
        sleep 0.1
        import -window "$window" "$work/capture.png" 2>/dev/null || continue
        lit=$(pixels_of "$work/capture.png" "(43,68,109)")
        glow=$(pixels_of "$work/capture.png" "(76,106,115)")
        if ((lit >= 100 && glow >= 100)); then
            cp "$work/capture.png" "$output_dir/$name"
            echo "wrote $output_dir/$name"
            return 0
        fi
    done
    echo "screenshots: the window never showed a lit pixel and an afterglow for $name" >&2
    return 1
}

if [[ -f "$pong" ]]; then
    stop_program
    mkdir -p "$work/phosphor"
    cp "$phosphor" "$work/phosphor/shaders.fx"
    start_program "$work/phosphor" --rules by-program "$pong"
    capture_glow phosphor-wonky-pong.png
else
    echo "screenshots: no $pong: the phosphor screenshot is not made"
fi
