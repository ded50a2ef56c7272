# Sourced helpers for Wine prefixes, used by the Wine test stage and by wine_run.sh.
#
# A new prefix (wineboot -i) takes about ten seconds; copying a ready one takes well under one.
# So one template is made per build machine and copied for each use. A ready prefix:
#   - shows no crash dialog (HKCU\Software\Wine\WineDbg ShowCrashDialog=0): a crashing test
#     program ends instead of waiting for a click that never comes;
#   - leaves windows unmanaged by X (HKCU\Software\Wine\X11 Driver Managed=N): without a window
#     manager each managed window's close waits two seconds.
# Wine's first call in a prefix starts its background services, which keep whatever standard
# output and error they were given open: that first call sends its output to a file, never to
# a pipe, or the pipe never closes.

tinkerloom_wine_quiet=(env WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=")

# make_wine_prefix DIR: a new ready prefix in DIR (which must not exist yet).
make_wine_prefix() {
    local prefix="$1"
    local log="${prefix%/}.log"
    mkdir -p "$(dirname "$prefix")"
    WINEPREFIX="$prefix" "${tinkerloom_wine_quiet[@]}" wineboot -i >"$log" 2>&1 </dev/null
    WINEPREFIX="$prefix" "${tinkerloom_wine_quiet[@]}" wine reg add 'HKCU\Software\Wine\WineDbg' \
        /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$log" 2>&1 </dev/null
    WINEPREFIX="$prefix" "${tinkerloom_wine_quiet[@]}" wine reg add 'HKCU\Software\Wine\X11 Driver' \
        /v Managed /t REG_SZ /d N /f >>"$log" 2>&1 </dev/null
    # The registry reaches its files when the server ends.
    WINEPREFIX="$prefix" wineserver -k >>"$log" 2>&1 || true
    WINEPREFIX="$prefix" wineserver -w >>"$log" 2>&1 || true
}

# copy_wine_prefix TEMPLATE DIR: DIR becomes a copy of the ready prefix TEMPLATE.
copy_wine_prefix() {
    rm -rf "$2"
    mkdir -p "$(dirname "$2")"
    cp -a "$1" "$2"
}

# ensure_wine_prefix DIR: makes DIR a ready prefix unless it is one; safe to call from
# processes that run at once.
ensure_wine_prefix() {
    local prefix="$1"
    if [ -f "$prefix/.tinkerloom-ready" ]; then
        return 0
    fi
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -f "$prefix/.tinkerloom-ready" ]; then
            rm -rf "$prefix"
            make_wine_prefix "$prefix"
            touch "$prefix/.tinkerloom-ready"
        fi
    ) 9>"${prefix%/}.lock"
}

# start_wine_prefix DIR: starts the prefix's server, kept running until stop_wine_prefix, and
# its background services, with their output in DIR.log.
start_wine_prefix() {
    WINEPREFIX="$1" wineserver -p >>"${1%/}.log" 2>&1 </dev/null || true
    WINEPREFIX="$1" "${tinkerloom_wine_quiet[@]}" wineboot >>"${1%/}.log" 2>&1 </dev/null
}

# stop_wine_prefix DIR: ends the prefix's server and every Wine process of that prefix.
stop_wine_prefix() {
    WINEPREFIX="$1" wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$1" wineserver -w >/dev/null 2>&1 || true
}
