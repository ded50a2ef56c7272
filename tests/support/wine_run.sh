#!/usr/bin/env bash
# Runs a Windows program of the build under Wine: the emulator that ctest puts before every
# Windows test program (CMAKE_CROSSCOMPILING_EMULATOR), usable by hand too.
#   wine_run.sh PROGRAM.exe [ARGUMENTS...]
# With WINEPREFIX set, that prefix is used as it is (the Wine test stage makes a ready one and
# starts it). Otherwise a ready prefix kept in the temporary folder is made once and started,
# with Wine's background services writing to its log rather than to this call's output.
set -euo pipefail
if [ -z "${WINEPREFIX:-}" ]; then
    here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
    source "$here/wine_prefix.sh"
    export WINEPREFIX="${TMPDIR:-/tmp}/tinkerloom-wine-$(id -u)/prefix"
    ensure_wine_prefix "$WINEPREFIX"
    start_wine_prefix "$WINEPREFIX"
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
