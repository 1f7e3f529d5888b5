# Sourced by the real-program tests: a working folder (removed at exit with the program and
# the display), `fail`, and an X display of the test's own.
#   source own_display.sh NAME     (the folder is $TMPDIR/NAME-XXXXXX; the program's pid goes in $pid)
work=$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")
pid= xvfb=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
    stop_display
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/tarvel.log" ] && sed 's/^/  tarvel: /' "$work/tarvel.log" >&2
    exit 1
}

# A display of its own, so that no other window takes the keys meant for the program; the server
# picks a free display number itself, so parallel runs cannot collide. A server that named its
# number and then does not answer (one shutting down beside it may take the socket it bound) is
# replaced by a fresh one.
start_display() {
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 80); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb" 2>/dev/null || return 1
        sleep 0.25
    done
    [ -s "$work/display" ] || return 1
    export DISPLAY=":$(head -n 1 "$work/display")"
    for _ in $(seq 20); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        sleep 0.25
    done
    return 1
}

stop_display() {
    [ -n "$xvfb" ] || return 0
    kill "$xvfb" 2>/dev/null || true
    # Gone before the next test starts one: its socket and lock are then released.
    wait "$xvfb" 2>/dev/null || true
    xvfb=
}

for attempt in 1 2 3; do
    start_display && break
    stop_display
    [ "$attempt" = 3 ] && { sed 's/^/  xvfb: /' "$work/xvfb.log" >&2; fail "no X display answered"; }
done
