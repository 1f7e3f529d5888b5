#!/usr/bin/env bash
# Two running copies linked as a person links them: one series written by tarvel-make-dataset,
# opened in 3D by copies A and B that share one private configuration and runtime folder (so one
# link folder). "Enable Link Function" is reached by keyboard in each: A initialises a session,
# B types A's code from A's title. B's title must then read "Linked:" with A's code, and a
# left-button drag in A's transaxial window must move B's planes: B's screenshots before and
# after differ in the planes, and afterwards B shows the planes A shows.
#   real_program_link.sh TARVEL MAKE_DATASET SCREENSHOT_FOLDER
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 TARVEL MAKE_DATASET SCREENSHOT_FOLDER" >&2; exit 2; }
tarvel=$1 make_dataset=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
readonly window_wait=120 step_wait=180

source "$here/own_display.sh" tarvel-link
source "$here/program_steps.sh"

# program_steps.sh works on the copy in $pid and $window; both copies end with the test.
pid_a= pid_b=
trap 'for p in "$pid_a" "$pid_b"; do [ -z "$p" ] || kill "$p" 2>/dev/null || true; done; cleanup' EXIT

"$make_dataset" "$work/data" --size 64x48 --count 16 >/dev/null
first="$work/data/scan0000.bmp"
[ -f "$first" ] || fail "tarvel-make-dataset wrote no $first"
mkdir -p "$shots"

registry="$work/cfg/Korvane/Tarvel/registry.txt"
mkdir -p "$(dirname "$registry")"
cat >"$registry" <<'EOF'
[Software\Korvane\Tarvel\Preferences]
"Load 3D data automatically"=dword:00000001
EOF

start_tarvel '^Tarvel - scan' "$tarvel" "$first"
pid_a=$pid window_a=$window base_a=$base_ids
start_tarvel '^Tarvel - scan' "$tarvel" "$first"
pid_b=$pid window_b=$window base_b=$base_ids
use_a() { pid=$pid_a window=$window_a base_ids=$base_a; }
use_b() { pid=$pid_b window=$window_b base_ids=$base_b; }

title_of() { xdotool getwindowname "$1" 2>/dev/null || true; }

# Waits up to $step_wait for the title of WINDOW to match the extended regex; fails naming WHAT.
wait_title() {
    local id=$1 pattern=$2 what=$3
    for _ in $(seq $((step_wait * 4))); do
        title_of "$id" | grep -Eq "$pattern" && return 0
        sleep 0.25
    done
    fail "$what: the title reads \"$(title_of "$id")\""
}

# The copies lie on one another (no window manager): the one photographed or dragged in is
# raised first. The picture is taken once it stops changing.
photograph() {
    local id=$1 file=$2 previous= now
    xdotool windowraise "$id"
    for _ in $(seq $((step_wait * 2))); do
        sleep 0.5
        import -window "$id" "$file"
        now=$(md5sum <"$file")
        [ "$now" = "$previous" ] && return 0
        previous=$now
    done
    fail "the picture of window $id never settled"
}

# Actions > "Enable Link Function" in the current copy: the menu opens on "Animation", and Down
# passes the disabled "Animation Reverse". Leaves the link prompt's id in $prompt.
open_link_prompt() {
    local name=$1 menu=
    xdotool windowraise "$window"
    xdotool windowfocus --sync "$window"
    for _ in $(seq 5); do
        xdotool key --clearmodifiers alt+a
        for _ in $(seq 40); do
            menu=$(modal_window) || true
            [ -n "$menu" ] && break
            sleep 0.25
        done
        [ -n "$menu" ] && break
        # Perhaps the menu bar only took the focus: Escape leaves it before the next try.
        xdotool key Escape
    done
    [ -n "$menu" ] || fail "alt+a opened no Actions menu in copy $name"
    sleep 0.5
    xdotool key Down
    sleep 0.5
    import -window root "$shots/actions_$name.png"
    xdotool key Return
    window_goes "$menu" "the Actions menu of copy $name stayed"
    prompt=$(next_modal "the link prompt of copy $name") || exit 1
}

# A initialises: two Tabs lead from the session field past OK to "Initialize a link session".
use_a
open_link_prompt a
xdotool windowfocus --sync "$prompt" 2>/dev/null || true
xdotool key --clearmodifiers Tab Tab space
sleep 0.5
import -window root "$shots/prompt_a.png"
xdotool key Return
window_goes "$prompt" "the link prompt of copy A stayed"
wait_title "$window_a" 'Linked:  [0-9]+   $' "copy A did not start a session"
code=$(title_of "$window_a" | sed -E 's/.*Linked:  ([0-9]+)   $/\1/')

# B's own code is the clock's hhmmss: typing a code equal to its own would be asked about.
while [ "$((10#$(date +%H%M%S)))" = "$code" ]; do sleep 0.2; done
use_b
open_link_prompt b
xdotool windowfocus --sync "$prompt" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$code"
import -window root "$shots/prompt_b.png"
xdotool key Return
window_goes "$prompt" "the link prompt of copy B stayed"
wait_title "$window_b" "Linked:  $code   \$" "copy B did not join A's session $code"

photograph "$window_b" "$shots/b_before.png"

# A drag across A's transaxial window (the large picture below the coronal one), step by step.
xdotool windowraise "$window_a"
xdotool windowfocus --sync "$window_a"
xdotool mousemove --window "$window_a" 400 450
sleep 0.5
xdotool mousedown 1
for step in 1 2 3 4 5; do
    sleep 0.2
    xdotool mousemove --window "$window_a" $((400 + 50 * step)) $((450 + 34 * step))
done
sleep 0.5
xdotool mouseup 1
photograph "$window_a" "$shots/a_after.png"

# B follows through its event loop: its pictures are compared until they agree or time runs out.
compare() {
    /usr/bin/python3 - "$shots/b_before.png" "$shots/b_after.png" "$shots/a_after.png" <<'PY'
import sys
import numpy as np
from PIL import Image
before, after, a_after = (np.asarray(Image.open(p).convert('RGB')).astype(int)
                          for p in sys.argv[1:4])
assert before.shape == after.shape == a_after.shape, (before.shape, after.shape, a_after.shape)
h, w, _ = before.shape
# The three image windows: right of the "Image control" bar, between toolbar and status bar.
planes = np.s_[100:h - 50, 205:w]
moved = (np.abs(after[planes] - before[planes]).sum(axis=2) > 0).mean()
apart = (np.abs(after[planes] - a_after[planes]).sum(axis=2) > 0).mean()
print('changed %.4f of the planes, %.4f unlike A' % (moved, apart))
assert moved > 0.03, 'B\'s planes did not move'
assert apart < 0.0005, 'B does not show A\'s planes'
PY
}
# The pointer rests over A's transaxial window, which A therefore highlights; B's is pointed
# at too, so that the two pictures may agree to the pixel.
xdotool windowraise "$window_b"
xdotool mousemove --window "$window_b" 640 600
deadline=$((SECONDS + step_wait))
while [ "$SECONDS" -lt "$deadline" ]; do
    photograph "$window_b" "$shots/b_after.png"
    compare >"$work/compare.txt" 2>&1 && break
    sleep 1
done
compare || fail "B did not follow A's drag (see $shots)"
title_of "$window_b" | grep -q "Linked:  $code   \$" || fail "B left the session: $(title_of "$window_b")"

for p in "$pid_a" "$pid_b"; do kill "$p"; done
for p in "$pid_a" "$pid_b"; do wait "$p" 2>/dev/null || true; done
pid_a= pid_b= pid=
echo "B joined A's session $code and followed A's drag; screenshots in $shots"
