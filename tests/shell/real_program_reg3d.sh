#!/usr/bin/env bash
# The 3D registration panel through the real program as a person runs it: two series written by
# tarvel-make-dataset, the program started without a dataset under a display of its own,
# "3D Registration" reached through the keyboard in the Actions menu, each row of the panel's
# list double-clicked and its dataset typed into the file chooser. The frame's title must become
# "Tarvel - 3D registration"; screenshots of the panel (empty, pre-loaded) are kept.
#   real_program_reg3d.sh TARVEL MAKE_DATASET SCREENSHOT_FOLDER
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 TARVEL MAKE_DATASET SCREENSHOT_FOLDER" >&2; exit 2; }
tarvel=$1 make_dataset=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
readonly window_wait=120 step_wait=120

source "$here/own_display.sh" tarvel-reg3d
source "$here/program_steps.sh"

"$make_dataset" "$work/ref" --prefix ref_rec --count 12 --size 48x48 --pixel 10 --log >/dev/null
"$make_dataset" "$work/tar" --prefix tar_rec --count 12 --size 40x40 --pixel 12 --log >/dev/null
mkdir -p "$shots"

start_tarvel '^Tarvel' "$tarvel"

# The Actions menu: Up from its first entry wraps to Exit; three more reach the command.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+a
sleep 0.5
xdotool key Up Up Up
sleep 0.5
import -window root "$shots/actions_menu.png"
xdotool key Return
panel=
for _ in $(seq $((step_wait * 4))); do
    panel=$(xdotool search --onlyvisible --name '^3D registration' 2>/dev/null | head -n 1) || true
    [ -n "$panel" ] && break
    sleep 0.25
done
[ -n "$panel" ] || fail "the command showed no \"3D registration\" panel"
known_ids=$panel
xdotool windowsize --sync "$panel" 520 760 2>/dev/null || xdotool windowsize "$panel" 520 760
sleep 1
import -window "$panel" "$shots/panel_empty.png"

# A list row, counted from the top, double-clicked; the chooser gets the path typed.
choose_row() {
    local row=$1 path=$2 what=$3
    xdotool mousemove --window "$panel" 60 $((list_top + row * row_height)) click --repeat 2 1
    local id=
    for _ in $(seq $((step_wait * 4))); do
        id=$(modal_window)
        [ -n "$id" ] && break
        sleep 0.25
    done
    [ -n "$id" ] || fail "no chooser for the $what"
    sleep 0.5
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool type --delay 20 "$path"
    xdotool key Return
    for _ in $(seq $((step_wait * 4))); do
        visible_ids | grep -qx "$id" || return 0
        sleep 0.25
    done
    fail "the chooser for the $what stayed"
}
list_top=${REG3D_LIST_TOP:-62} row_height=${REG3D_ROW_HEIGHT:-20}
choose_row 0 "$work/ref/ref_rec0000.bmp" reference
sleep 1
import -window "$panel" "$shots/panel_reference.png"
choose_row 1 "$work/tar/tar_rec0000.bmp" target
sleep 1
import -window "$panel" "$shots/panel_preloaded.png"
xdotool search --onlyvisible --name '^Tarvel - 3D registration$' >/dev/null 2>&1 ||
    fail "the frame's title is not \"Tarvel - 3D registration\""

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "both datasets were chosen in the 3D registration panel; screenshots in $shots"
