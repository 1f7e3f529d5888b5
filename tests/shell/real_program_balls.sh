#!/usr/bin/env bash
# The 3-ball calibration through the real program as a person runs it: a 3-ball scan written by
# tarvel-make-dataset and opened from the command line under a display of its own, engineering
# mode switched on with Ctrl+9, the command reached through the keyboard in the "Advanced" menu
# and every prompt and box answered by the keyboard. The ball position file must be on disk; a
# second run must propose the phantom values read back from it (not the settings store's).
#   real_program_balls.sh TARVEL MAKE_DATASET SCREENSHOT_FOLDER
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 TARVEL MAKE_DATASET SCREENSHOT_FOLDER" >&2; exit 2; }
tarvel=$1 make_dataset=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
readonly window_wait=120 step_wait=180

# The progress window of the search is not a box: its Stop button must not take the keys.
busy_titles='^Find ball positions'
source "$here/own_display.sh" tarvel-balls
source "$here/program_steps.sh"

"$make_dataset" "$work/data" --balls --size 128x128 --count 24 >/dev/null
first="$work/data/scan0000.tif"
ballpos="$work/data/scan_BallPos.txt"
[ -f "$first" ] || fail "tarvel-make-dataset wrote no $first"

# The phantom defaults in the settings store: a ball of 120 micrometres.
registry="$work/cfg/Korvane/Tarvel/registry.txt"
mkdir -p "$(dirname "$registry")" "$shots"
cat >"$registry" <<'REG'
[Software\Korvane\Tarvel\Ball positions]
"Ball parameters"="18651.200000, 19514.100000, 24186.200000, 120.000000"
REG

start_tarvel '^Tarvel - scan' "$tarvel" "$first"

# The Advanced menu is the third popup: Alt+A opens the first, two steps right reach it, and
# Return runs its first item, the calibration command.
run_calibration() {
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers alt+a
    sleep 0.5
    xdotool key Right Right
    sleep 0.5
    [ -z "${1:-}" ] || import -window root "$shots/$1.png"
    xdotool key Return
}

xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+9
answer Return "" "the engineering mode box"

run_calibration advanced_menu
answer Return "" "the system ini reminder"
answer Return phantom_prompt "the phantom prompt"
answer Return "" "the automatic range question"
answer Return "" "the result"
answer Escape "" "the scanner model's prompt"

[ -f "$ballpos" ] || fail "no ball position file $ballpos"
entries=$(grep -c '^View [0-9]*  *=  [0-9]' "$ballpos" || true)
[ "$entries" -eq 24 ] || fail "$entries ball entries instead of 24 in $ballpos"
grep -q '^Ball diameter in microns=120.000000' "$ballpos" || fail "the diameter is not 120"

# Now the settings store says 500 micrometres and one entry is gone from the file: a second run
# that finds the balls again (and so writes the entry anew) used the file's 120.
sed -i 's/120\.000000"$/500.000000"/' "$registry"
sed -i '/^View 5  *=/d' "$ballpos"
run_calibration
answer Return "" "the system ini reminder"
answer Return "" "the phantom prompt"
answer Return "" "the automatic range question"
answer Return "" "the result"
answer Escape "" "the scanner model's prompt"
grep -q '^View 5  *=  [0-9]' "$ballpos" || fail "the second run did not find the balls"
grep -q '^Ball diameter in microns=120.000000' "$ballpos" || fail "the second run took another diameter"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "the ball position file was written and read back; screenshots in $shots"
