# Sourced helper: ensure_display starts a private Xvfb when no DISPLAY is set, and stops it
# when the calling script exits. The server does not reset when its last client leaves
# (-noreset): a reset closes its sockets for a moment, and a program started in that moment
# finds no display.
ensure_display() {
    if [ -n "${DISPLAY:-}" ]; then
        return 0
    fi
    local display_file
    display_file="$(mktemp)"
    Xvfb -displayfd 9 -noreset -screen 0 1280x1024x24 -nolisten tcp 9>"$display_file" \
        >/dev/null 2>&1 &
    tinkerloom_xvfb_pid=$!
    trap 'kill "$tinkerloom_xvfb_pid" 2>/dev/null || true' EXIT
    local waited
    for waited in $(seq 1 100); do
        if [ -s "$display_file" ]; then
            break
        fi
        sleep 0.1
    done
    if [ ! -s "$display_file" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"
    echo "Started Xvfb on $DISPLAY"
}
