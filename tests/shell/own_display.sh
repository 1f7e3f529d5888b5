# Sourced by the real-program tests: a working folder (removed at exit with the program and
# the display), `fail`, and an X display of the test's own.
#   source own_display.sh NAME     (the folder is $TMPDIR/NAME-XXXXXX; the program's pid goes in $pid)
work=$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")
pid= xvfb=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/tarvel.log" ] && sed 's/^/  tarvel: /' "$work/tarvel.log" >&2
    exit 1
}

# A display of its own, so that no other window takes the keys meant for the program; the server
# picks a free display number itself, so parallel runs cannot collide.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 80); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    sleep 0.25
done
[ -s "$work/display" ] || fail "Xvfb named no display within 20s"
export DISPLAY=":$(head -n 1 "$work/display")"
