# Sourced helper: ensure_display starts a private Xvfb when no DISPLAY is set, and stops it
# when the calling script exits.
ensure_display() {
    if [ -n "${DISPLAY:-}" ]; then
        return 0
    fi
    local number
    for number in $(seq 90 140); do
        if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then
            break
        fi
    done
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    tinkerloom_xvfb_pid=$!
    trap 'kill "$tinkerloom_xvfb_pid" 2>/dev/null || true' EXIT
    local waited
    for waited in $(seq 1 50); do
        if [ -e "/tmp/.X11-unix/X$number" ]; then
            break
        fi
        sleep 0.1
    done
    export DISPLAY=":$number"
    echo "Started Xvfb on $DISPLAY"
}
