#!/usr/bin/env bash
# Makes the README's screenshots of the real program under a virtual X server: the demo's
# first screen (CHIP-8, 64 x 32) and its MEGA-CHIP screen, Wonky Pong (from ../shared/roms,
# skipped when that folder is absent) by its own rules through phosphor.fx, and, where the
# Windows build and Wine are there, an XO-CHIP game opened under Wine as a double click opens it.
#
# usage: tools/screenshots.sh [BUILD_DIR] [OUTPUT_DIR] [WINDOWS_BUILD_DIR]
#   BUILD_DIR          where tinkerloom was built (default: build)
#   OUTPUT_DIR         where the pictures go (default: docs)
#   WINDOWS_BUILD_DIR  where tinkerloom.exe was cross-built (default: build-windows; see the
#                      README's Windows section); without it the Wine picture is skipped
# Needs: xvfb, xdotool, imagemagick (Debian packages); for the Wine picture also wine and
# openbox, and the shared roms folder (../shared/roms).
set -euo pipefail

project=$(cd "$(dirname "$0")/.." && pwd)
source "$project/tools/with-display.sh"
source "$project/tests/support/wine_prefix.sh"
build_dir=$(cd "${1:-"$project/build"}" && pwd)
output_dir=${2:-"$project/docs"}
windows_build_dir=${3:-"$project/build-windows"}
roms_dir="$project/../shared/roms"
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
openbox_pid=""
wine_prefix=""
cleanup() {
    [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null
    [[ -n "$wine_prefix" ]] && stop_wine_prefix "$wine_prefix"
    [[ -n "$openbox_pid" ]] && kill "$openbox_pid" 2>/dev/null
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
# captures in a row (the screen has finished drawing), then saves the last as `name`. Options
# after the name go to import (-frame: with the window manager's frame).
capture_when() {
    local colour=$1 count=$2 name=$3 previous=-1 now
    shift 3
    for _ in $(seq 300); do
        sleep 0.2
        import "$@" -window "$window" "$work/capture.png" 2>/dev/null || continue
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
# under phosphor.fx a pixel erased since fades from the lit RGB(43, 68, 109) to the dark
# RGB(109, 143, 120) over several frames, through colours between the two. The capture waits
# for a moment that shows lit pixels and an afterglow of at least three steps of that fade.
# Counts the pixels, and the colours, of a capture that lie strictly between lit and dark in
# red and green and at or between them in blue: "PIXELS COLOURS".
fading_pixels_of() {
    convert "$1" -format %c histogram:info:- |
        awk '{
            if (!match($0, /\([0-9]+,[0-9]+,[0-9]+/)) next
            split(substr($0, RSTART + 1, RLENGTH - 1), c, ",")
            if (c[1] > 43 && c[1] < 109 && c[2] > 68 && c[2] < 143 && c[3] >= 109 && c[3] <= 120) {
                pixels += $1; colours++
            }
        } END {print pixels + 0, colours + 0}'
}

capture_glow() {
    local name=$1 lit glow colours
    for _ in $(seq 300); do
        sleep 0.1
        import -window "$window" "$work/capture.png" 2>/dev/null || continue
        lit=$(pixels_of "$work/capture.png" "(43,68,109)")
        read -r glow colours < <(fading_pixels_of "$work/capture.png")
        if ((lit >= 100 && glow >= 100 && colours >= 3)); then
            cp "$work/capture.png" "$output_dir/$name"
            echo "wrote $output_dir/$name ($lit lit pixels, $glow fading in $colours colours)"
            return 0
        fi
    done
    echo "screenshots: the window never showed lit pixels and an afterglow of three steps for $name" >&2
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

# An XO-CHIP game opened as a double click in Explorer opens it: through the file association
# that the Windows installer registers, in its own colours and by its own rules (By program,
# the default), with its title in the title bar. The association is written into a new Wine
# prefix from packaging/windows/file_types_install.nsh itself, under HKLM as the installer
# (which runs for all users) writes it, and `wine start` opens the file through it as
# Explorer does. openbox frames the window, as a desktop would, and shows its title.
windows_program="$windows_build_dir/bin/tinkerloom.exe"
game="$roms_dir/xo-chip/sk8.ch8"
missing=""
for tool in wine wineserver openbox; do
    command -v "$tool" >/dev/null || missing+=" $tool"
done
[[ -f "$windows_program" ]] || missing+=" $windows_program"
[[ -f "$game" ]] || missing+=" $game"
if [[ -n "$missing" ]]; then
    echo "screenshots: skipped the Wine picture, missing:$missing"
    exit 0
fi
stop_program

openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

wine_prefix="$work/prefix"
make_wine_prefix "$wine_prefix"
export WINEPREFIX="$wine_prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Managed by the window manager, which draws the frame and its title.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d Y /f >/dev/null 2>&1
install_dir='C:\Program Files\Tinkerloom'
mkdir -p "$wine_prefix/drive_c/Program Files/Tinkerloom"
cp "$windows_program" "$(dirname "$windows_program")/shaders.fx" \
    "$wine_prefix/drive_c/Program Files/Tinkerloom/"
# Each line WriteRegStr SHCTX "KEY" "" 'VALUE' (or "VALUE") sets the key's default value.
entry_pattern="^WriteRegStr SHCTX \"([^\"]*)\" \"\" (\"([^\"]*)\"|'([^']*)')\$"
registered=0
while IFS= read -r line; do
    if [[ $line =~ $entry_pattern ]]; then
        key="${BASH_REMATCH[1]}"
        value="${BASH_REMATCH[3]}${BASH_REMATCH[4]}"
        value="${value//"\$INSTDIR"/"$install_dir"}"
        wine reg add "HKLM\\$key" /ve /d "$value" /f >/dev/null 2>&1
        registered=$((registered + 1))
    fi
done <"$project/packaging/windows/file_types_install.nsh"
((registered > 0)) || { echo "screenshots: no association read from file_types_install.nsh" >&2; exit 1; }

wine start /unix "$game" >"$work/wine.log" 2>&1 &
window=""
for _ in $(seq 600); do
    window=$(xdotool search --name '^Tinkerloom - SK8 H8 1988 \(XO-CHIP\)$' 2>/dev/null | head -n 1) &&
        [[ -n "$window" ]] && break
    sleep 0.1
done
[[ -n "$window" ]] || {
    echo "screenshots: the game's window never appeared under Wine: $(cat "$work/wine.log")" >&2
    exit 1
}
# Its title screen: the first plane's dark red, RGB(123, 2, 1), from the program table.
capture_when "rgb(123,2,1)" 20000 wine-by-program-sk8.png -frame
