# libpng for the Windows build of tinkerloom-run: Debian has zlib for MinGW-w64
# (libz-mingw-w64-dev) but no libpng, so libpng is compiled here from Debian's own source
# package, the one its Linux libpng is built from, with the same configuration (the default one
# of libpng's configure, pnglibconf.h.prebuilt with zlib's version filled in, exactly the
# pnglibconf.h of libpng-dev): its PNG files are then the same bytes on both systems. Sourced by
# tools/test.sh and tools/test_windows.sh.
#
#   prepare_windows_libpng FOLDER
# leaves include/ (png.h, pngconf.h, pnglibconf.h), lib/libpng16.a and LICENSE in FOLDER, once:
# a FOLDER that holds them already is left as it is. The build's default FOLDER is
# build-windows/third-party/libpng (TINKERLOOM_WINDOWS_LIBPNG in runner/windows_libraries.cmake).

tinkerloom_mingw_prefix=x86_64-w64-mingw32

# The source package's index, from a deb-src entry of Debian's archive: added (and the index
# fetched) when apt knows no source of libpng1.6 yet. As root directly, otherwise through sudo.
ensure_libpng_source_index() {
    if [ -n "$(apt-cache showsrc libpng1.6 2>/dev/null)" ]; then
        return 0
    fi
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        as_root=(sudo)
    fi
    echo "Adding Debian's source packages to apt's sources, for libpng's source"
    "${as_root[@]}" tee /etc/apt/sources.list.d/tinkerloom-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    "${as_root[@]}" apt-get update -q
}

prepare_windows_libpng() {
    local folder="$1"
    if [ -f "$folder/lib/libpng16.a" ] && [ -f "$folder/include/png.h" ] &&
        [ -f "$folder/include/pnglibconf.h" ]; then
        return 0
    fi
    local started=$SECONDS
    ensure_libpng_source_index || return 1
    local work
    work="$(mktemp -d "${TMPDIR:-/tmp}/tinkerloom-libpng-XXXXXX")"
    # apt-get source unpacks the upstream archive and applies Debian's patches (dpkg-source).
    if ! (cd "$work" && apt-get source -q libpng1.6 >"$work/source.log" 2>&1); then
        echo "prepare_windows_libpng: apt-get source libpng1.6 failed:" >&2
        cat "$work/source.log" >&2
        rm -rf "$work"
        return 1
    fi
    local source
    source="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libpng*' | head -n 1)"
    local zlib_header="/usr/$tinkerloom_mingw_prefix/include/zlib.h"
    local zlib_version
    zlib_version="$(sed -n 's/^#define ZLIB_VERNUM \(0x[0-9a-fA-F]*\).*/\1/p' "$zlib_header" 2>/dev/null)"
    if [ -z "$source" ] || [ -z "$zlib_version" ]; then
        echo "prepare_windows_libpng: no libpng source in $work or no ZLIB_VERNUM in $zlib_header" \
            "(the Debian package libz-mingw-w64-dev)" >&2
        rm -rf "$work"
        return 1
    fi
    sed "s/^#define PNG_ZLIB_VERNUM 0 .*/#define PNG_ZLIB_VERNUM $zlib_version/" \
        "$source/scripts/pnglibconf.h.prebuilt" >"$source/pnglibconf.h"

    # The library's own C files; the rest (tests, examples, contrib/) is not part of it. Read
    # filters for SSE or NEON are left out, as Debian's configure leaves them out on amd64:
    # writing never uses them.
    local units=(png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset
        pngtrans pngwio pngwrite pngwtran pngwutil)
    local compiler="$tinkerloom_mingw_prefix-gcc-posix"
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(ccache)
    fi
    # Compiled side by side (xargs, so that the caller's own background jobs are left alone).
    local failed=0
    printf '%s\n' "${units[@]}" |
        xargs -P "$(nproc)" -I '{}' "${launcher[@]}" "$compiler" -O2 -c "$source/{}.c" \
            -I"$source" -o "$source/{}.o" 2>"$work/compile.log" || failed=1
    local objects=() unit
    for unit in "${units[@]}"; do
        [ -f "$source/$unit.o" ] || failed=1
        objects+=("$source/$unit.o")
    done
    if [ "$failed" -ne 0 ]; then
        echo "prepare_windows_libpng: compiling libpng with $compiler failed:" >&2
        cat "$work/compile.log" >&2
        rm -rf "$work"
        return 1
    fi
    # Put together beside the folder, then moved into place whole: an interrupted run leaves
    # no folder that looks complete.
    local staging="$folder.partial-$$"
    rm -rf "$staging"
    mkdir -p "$staging/include" "$staging/lib"
    cp "$source/png.h" "$source/pngconf.h" "$source/pnglibconf.h" "$staging/include/"
    cp "$source/LICENSE" "$staging/LICENSE"
    "$tinkerloom_mingw_prefix-ar" rcs "$staging/lib/libpng16.a" "${objects[@]}"
    (cd "$work" && ls -- *.dsc) >"$staging/SOURCE_PACKAGE"
    rm -rf "$folder"
    mkdir -p "$(dirname "$folder")"
    mv "$staging" "$folder"
    rm -rf "$work"
    echo "libpng for MinGW-w64 ($(cat "$folder/SOURCE_PACKAGE")) built into $folder in" \
        "$((SECONDS - started)) s"
}
