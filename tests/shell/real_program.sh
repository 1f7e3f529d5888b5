#!/usr/bin/env bash
# The real program as a person starts and ends it: a series written by tarvel-make-dataset, opened
# in 3D from the command line under a display of its own with a private configuration, found by
# its title, photographed, and ended through the Exit command of its menu. Closing must leave
# exit status 0, the stored window rectangle and bar state, and no page file.
#   real_program.sh TARVEL MAKE_DATASET SCREENSHOT
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 TARVEL MAKE_DATASET SCREENSHOT" >&2; exit 2; }
tarvel=$1 make_dataset=$2 screenshot=$3
here=$(cd "$(dirname "$0")" && pwd)
# Bounds for a loaded machine running a sanitized build.
readonly window_wait=120 exit_wait=60

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-real-XXXXXX")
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

# shellcheck source=own_display.sh
. "$here/own_display.sh"

"$make_dataset" "$work/data" --size 64x48 --count 16 >/dev/null
first="$work/data/scan0000.bmp"
[ -f "$first" ] || fail "tarvel-make-dataset wrote no $first"

registry="$work/cfg/Korvane/Tarvel/registry.txt"
mkdir -p "$(dirname "$registry")" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
cat >"$registry" <<'EOF'
[Software\Korvane\Tarvel\Preferences]
"Load 3D data automatically"=dword:00000001
EOF

# Leaks are failures; those of the system's graphics and font libraries are theirs, not ours.
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$here/real_program.lsan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
HOME=$work XDG_CONFIG_HOME=$work/cfg XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work/tmp \
    QT_QPA_PLATFORM=xcb "$tarvel" "$first" >"$work/tarvel.log" 2>&1 &
pid=$!

window=
for _ in $(seq $((window_wait * 4))); do
    kill -0 "$pid" 2>/dev/null || fail "tarvel ended before its window showed"
    window=$(xdotool search --onlyvisible --name '^Tarvel - scan' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.25
done
[ -n "$window" ] || fail "no window titled \"Tarvel - scan\" within ${window_wait}s"

# The title is set when the dataset is loaded; the screen is photographed once it stops changing.
previous=
for _ in $(seq 40); do
    sleep 0.5
    import -window root "$screenshot"
    now=$(md5sum <"$screenshot")
    [ "$now" = "$previous" ] && break
    previous=$now
done

# As a person would: the keyboard opens the Actions menu, then its Exit entry. The menu is a
# window of its own; "x" goes only to an open menu.
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
xdotool windowfocus --sync "$window"
before=$(visible_windows)
opened=
for _ in $(seq 5); do
    xdotool key --clearmodifiers alt+a
    for _ in $(seq 20); do
        [ "$(visible_windows)" -gt "$before" ] && { opened=1; break; }
        sleep 0.25
    done
    [ -n "$opened" ] && break
    # Perhaps the menu bar only took the focus: Escape leaves it before the next try.
    xdotool key Escape
done
[ -n "$opened" ] || fail "alt+a opened no Actions menu"
xdotool key --clearmodifiers x
status=
for _ in $(seq $((exit_wait * 4))); do
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        pid=
        break
    fi
    sleep 0.25
done
[ -n "$status" ] || fail "tarvel did not end within ${exit_wait}s of its Exit command"
[ "$status" -eq 0 ] || fail "tarvel ended with status $status"

grep -q '^\[Software\\Korvane\\Tarvel\\Settings\]' "$registry" || fail "no Settings section stored"
for value in RightWindowPosition LeftWindowPosition TopWindowPosition BottomWindowPosition; do
    grep -q "^\"$value\"=dword:" "$registry" || fail "closing stored no $value"
done
grep -q '^\[Software\\Korvane\\Tarvel\\BarState\]' "$registry" || fail "no bar state stored"
grep -q '^"State"="..*"' "$registry" || fail "the bar state is empty"
pages=$(find "$work/tmp" -type f | head -n 1)
[ -z "$pages" ] || fail "a page file was left behind: $pages"
echo "tarvel ended with status 0; screenshot in $screenshot"
