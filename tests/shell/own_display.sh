# Sourced by the real-program tests: starts a display of its own, so that no other window takes
# the keys meant for the program (the server picks a free display number itself, so parallel runs
# cannot collide). Needs $work and a fail function; sets $xvfb for the caller's cleanup and
# exports DISPLAY.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 80); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    sleep 0.25
done
[ -s "$work/display" ] || fail "Xvfb named no display within 20s"
export DISPLAY=":$(head -n 1 "$work/display")"
