# Sourced helpers for a private X display. The server does not reset when its last client
# leaves (-noreset): a reset closes its sockets for a moment, and a program started in that
# moment finds no display.

# start_private_display [WIDTHxHEIGHT]: starts Xvfb on a free display, exports DISPLAY and
# leaves the server's process id in tinkerloom_xvfb_pid; the caller stops it. Returns 1 with
# a line on standard error (and no server left) when it does not come up within ten seconds.
start_private_display() {
    local display_file
    display_file="$(mktemp)"
    Xvfb -displayfd 9 -noreset -screen 0 "${1:-1280x1024}x24" -nolisten tcp 9>"$display_file" \
        >/dev/null 2>&1 &
    tinkerloom_xvfb_pid=$!
    local waited
    for waited in $(seq 1 100); do
        if [ -s "$display_file" ]; then
            break
        fi
        sleep 0.1
    done
    if [ ! -s "$display_file" ]; then
        rm -f "$display_file"
        kill "$tinkerloom_xvfb_pid" 2>/dev/null
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"
}

# ensure_display: starts a private Xvfb when no DISPLAY is set, and stops it when the calling
# script exits.
ensure_display() {
    if [ -n "${DISPLAY:-}" ]; then
        return 0
    fi
    start_private_display || return 1
    trap 'kill "$tinkerloom_xvfb_pid" 2>/dev/null || true' EXIT
    echo "Started Xvfb on $DISPLAY"
}

# start_display_pool COUNT POOL_FILE: starts COUNT private displays and writes POOL_FILE, the
# list of ctest resources "displays", one per server (its id is the display number), in the
# JSON that ctest reads. ctest given POOL_FILE gives each test that asks for a display
# (RESOURCE_GROUPS displays:1, as every gui test does) a server of its own, so that up to COUNT
# of them run at once without sharing focus, windows or the pointer. DISPLAY is left as it
# was; stop_display_pool stops the servers.
tinkerloom_pool_pids=()
start_display_pool() {
    local count="$1" pool_file="$2" index entries=()
    local outer_display="${DISPLAY-}" had_display="${DISPLAY+set}"
    for index in $(seq 1 "$count"); do
        start_private_display || { stop_display_pool; return 1; }
        tinkerloom_pool_pids+=("$tinkerloom_xvfb_pid")
        entries+=("{\"id\": \"${DISPLAY#:}\", \"slots\": 1}")
    done
    if [ -n "$had_display" ]; then
        export DISPLAY="$outer_display"
    else
        unset DISPLAY
    fi
    local joined
    joined="$(printf '%s, ' "${entries[@]}")"
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": [%s]}]}\n' \
        "${joined%, }" >"$pool_file"
}

stop_display_pool() {
    local pid
    for pid in "${tinkerloom_pool_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    tinkerloom_pool_pids=()
}
