#!/usr/bin/env bash
# The Debian package, end to end: CPack builds it and lintian finds nothing to warn about in
# it; dpkg installs it into this machine (and removes it again), or, where installing is not
# possible, unpacks it into a throw-away root; the programs then run from where the package
# put them: `--version`, the headless runner on the shipped demo, the desktop program under
# Xvfb started from an empty folder, which must show a picture, and the tests of the program
# under a window manager (tinkerloom_window_manager_tests, when built), on the installed
# program and desktop entry.
#
# usage: package_test.sh BUILD_DIR
# Installs only as root and only where no tinkerloom package is installed already; set
# TINKERLOOM_PACKAGE_TEST_UNPACK=1 to unpack it in any case.
# Exit 0 passed, 1 failed, 77 skipped (the programs are not built).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/with-display.sh"

build_dir=$(cd "$1" && pwd)
version_expected="1.0.0.101"
work=$(mktemp -d)
installed_with_dpkg=0
program_pid=""
xvfb_pid=""

cleanup() {
    [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    if [[ $installed_with_dpkg == 1 ]]; then
        dpkg --purge tinkerloom >"$work/purge.log" 2>&1 || cat "$work/purge.log"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    exit 1
}

for program in tinkerloom tinkerloom-run; do
    if [[ ! -x "$build_dir/bin/$program" ]]; then
        echo "SKIPPED: $build_dir/bin/$program is not built"
        exit 77
    fi
done

# ---- Build the package --------------------------------------------------------------------
if ! cpack --config "$build_dir/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack could not build the package"
fi
deb=$(ls "$work"/package/tinkerloom_${version_expected}_*.deb 2>/dev/null | head -n 1)
[[ -f "$deb" ]] || fail "no tinkerloom_${version_expected}_*.deb in $work/package"
echo "built $(basename "$deb")"

# ---- What it holds and what it needs --------------------------------------------------------
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in \
    /usr/bin/tinkerloom \
    /usr/bin/tinkerloom-run \
    /usr/libexec/tinkerloom/tinkerloom-shader-compiler \
    /usr/share/man/man1/tinkerloom.1.gz \
    /usr/share/man/man1/tinkerloom-run.1.gz \
    /usr/share/doc/tinkerloom/copyright \
    /usr/share/doc/tinkerloom/changelog.gz \
    /usr/share/tinkerloom/shaders.fx \
    /usr/share/tinkerloom/phosphor.fx \
    /usr/share/tinkerloom/demo.ch8 \
    /usr/share/applications/org.tinkerloom.Tinkerloom.desktop \
    /usr/share/metainfo/org.tinkerloom.Tinkerloom.metainfo.xml \
    /usr/share/mime/packages/tinkerloom.xml \
    /usr/share/icons/hicolor/scalable/apps/tinkerloom.svg \
    /usr/share/icons/hicolor/16x16/apps/tinkerloom.png \
    /usr/share/icons/hicolor/32x32/apps/tinkerloom.png \
    /usr/share/icons/hicolor/48x48/apps/tinkerloom.png \
    /usr/share/icons/hicolor/64x64/apps/tinkerloom.png \
    /usr/share/icons/hicolor/128x128/apps/tinkerloom.png \
    /usr/share/icons/hicolor/256x256/apps/tinkerloom.png; do
    grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6opengl6 qt6-qpa-plugins libgl1 libspirv-cross-c-shared0 \
    libpng16-16; do
    grep -qE "(^|[ ,])$library([ ,(]|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
# Each package once: one named by hand and found again by dpkg-shlibdeps would stand twice.
twice=$(tr ',' '\n' <<<"$depends" | sed -E 's/^ +//; s/[ (].*//' | sort | uniq -d | tr '\n' ' ')
[[ -z "$twice" ]] || fail "Depends lists ${twice}more than once: $depends"
[[ $(dpkg-deb -f "$deb" Version) == "$version_expected" ]] || fail "package version is not $version_expected"

# ---- What Debian's checker says ---------------------------------------------------------------
command -v lintian >/dev/null || fail "lintian is not installed (Debian package lintian)"
if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    fail "lintian reports errors or warnings"
fi
echo "lintian: no errors or warnings"

# ---- Install it, or unpack it where installing is not possible -----------------------------
root=""
# TINKERLOOM_PACKAGE_TEST_UNPACK=1 unpacks even where installing would be possible.
if [[ $(id -u) == 0 && ${TINKERLOOM_PACKAGE_TEST_UNPACK:-0} != 1 ]] &&
    ! dpkg -s tinkerloom >/dev/null 2>&1 &&
    dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
    installed_with_dpkg=1
    echo "installed with dpkg -i"
else
    if [[ $(id -u) == 0 ]] && dpkg -s tinkerloom >/dev/null 2>&1 && [[ $installed_with_dpkg == 0 ]]; then
        echo "a tinkerloom package is installed already; leaving it alone"
    elif [[ -f "$work/dpkg.log" ]]; then
        echo "dpkg -i failed, unpacking instead:"
        sed 's/^/  /' "$work/dpkg.log"
        dpkg --purge tinkerloom >/dev/null 2>&1
    fi
    root="$work/root"
    dpkg -x "$deb" "$root" || fail "dpkg -x could not unpack the package"
    echo "unpacked with dpkg -x into a throw-away root"
fi
bin="$root/usr/bin"
share="$root/usr/share"

# ---- The programs where the package put them -----------------------------------------------
for program in tinkerloom tinkerloom-run; do
    output=$("$bin/$program" --version 2>&1) || fail "$program --version exited with $?: $output"
    grep -qF "$version_expected" <<<"$output" || fail "$program --version printed '$output'"
done

state=$("$bin/tinkerloom-run" --instructions 200000 --state "$share/tinkerloom/demo.ch8" 2>&1) ||
    fail "tinkerloom-run on the demo exited with $?: $state"
grep -qE '"stop": *"limit"' <<<"$state" || fail "the demo did not run to the limit: $state"
grep -qE '"instructions": *200000' <<<"$state" || fail "not 200000 instructions: $state"

if [[ $installed_with_dpkg == 1 ]]; then
    # The package's triggers registered the program-image type.
    [[ -f /usr/share/mime/application/x-chip8-program.xml ]] ||
        fail "the MIME type application/x-chip8-program was not registered"
    for page in tinkerloom tinkerloom-run; do
        if [[ ! -f "/usr/share/man/man1/$page.1.gz" ]]; then
            echo "dpkg left out /usr/share/man/man1/$page.1.gz (its configuration excludes it)"
        elif [[ $(man -w "$page" 2>/dev/null) != "/usr/share/man/man1/$page.1.gz" ]]; then
            fail "man does not find $page(1): $(man -w "$page" 2>&1)"
        fi
    done
fi

# ---- The desktop program under Xvfb, from an empty folder ----------------------------------
empty="$work/empty"
mkdir -p "$empty"
start_private_display 1024x768 || fail "Xvfb did not start"
xvfb_pid=$tinkerloom_xvfb_pid

(cd "$empty" && exec "$bin/tinkerloom" "$share/tinkerloom/demo.ch8") >"$work/program.log" 2>&1 &
program_pid=$!

# The demo's first screen: its text in the on colour over the off colour.
on_colour="rgb(43,68,109)"
off_colour="rgb(109,143,120)"
shown=0
for _ in $(seq 60); do
    sleep 0.5
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$work/program.log")"
    import -window root "$work/screen.png" 2>/dev/null || continue
    convert "$work/screen.png" -format %c histogram:info:- >"$work/histogram" 2>/dev/null
    on=$(grep -F "$on_colour" "$work/histogram" | awk -F: '{s += $1} END {print s + 0}')
    off=$(grep -F "$off_colour" "$work/histogram" | awk -F: '{s += $1} END {print s + 0}')
    if ((on > 500 && off > 50000)); then
        shown=1
        break
    fi
done
((shown == 1)) || fail "no picture: $on pixels in the on colour, $off in the off colour"
echo "the installed program shows the demo ($on pixels lit, $off dark)"

kill "$program_pid"
wait "$program_pid" 2>/dev/null
program_pid=""
leftovers=$(ls -A "$empty")
[[ -z "$leftovers" ]] || fail "the program left files in its working folder: $leftovers"

# ---- Under a window manager, from the empty folder --------------------------------------------
window_manager_tests="$build_dir/bin/tinkerloom_window_manager_tests"
if [[ -x "$window_manager_tests" ]]; then
    (cd "$empty" && TINKERLOOM_TEST_PROGRAM="$bin/tinkerloom" \
        TINKERLOOM_TEST_DESKTOP_FILE="$share/applications/org.tinkerloom.Tinkerloom.desktop" \
        "$window_manager_tests") >"$work/window_manager.log" 2>&1 || {
        cat "$work/window_manager.log"
        fail "the installed program fails the tests under a window manager"
    }
    echo "the installed program passes the tests under a window manager"
    leftovers=$(ls -A "$empty")
    [[ -z "$leftovers" ]] || fail "the program left files in its working folder: $leftovers"
else
    echo "not built, not run: $window_manager_tests"
fi

echo "package test passed"
