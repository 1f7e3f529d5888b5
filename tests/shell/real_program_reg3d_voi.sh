#!/usr/bin/env bash
# The registration VOI kept in and taken from a VOI list file through the real program as a
# person does it: a phantom pair written by numpy and tifffile, "3D Registration" through the
# keyboard, both rows answered in the chooser and "Load"; then the pointer rests inside the
# transaxial VOI box and the right button brings the box's prompt. "Save VOI in a file" writes a
# .vlf, read back by configparser and by the program's own reader; a copy with another box,
# written by configparser, is placed by "Load VOI from a file", and saving again gives that box.
#   real_program_reg3d_voi.sh TARVEL MAKE_DATASET READ_VOI_LIST SCREENSHOT_FOLDER
set -euo pipefail

[ $# -eq 4 ] || { echo "usage: $0 TARVEL MAKE_DATASET READ_VOI_LIST SCREENSHOT_FOLDER" >&2; exit 2; }
tarvel=$1 make_dataset=$2 read_voi_list=$3 shots=$4
here=$(cd "$(dirname "$0")" && pwd)
readonly window_wait=120 step_wait=300
busy_titles='Please wait|busy'

source "$here/own_display.sh" tarvel-reg3d-voi
source "$here/program_steps.sh"
source "$here/reg3d_pair_steps.sh"

# A point of the main window inside the transaxial window's (the lower left one) default VOI and
# inside the box placed below, away from the cross-hair and the handles.
readonly voi_x=120 voi_y=680
# The prompt's check boxes, in the prompt's own coordinates.
readonly load_box_y=181 save_box_y=206

# The box's prompt: the right button's release asks for it only while the pointer hovers inside
# the box, which a move without buttons tells the window. Prints the prompt's id.
voi_prompt() {
    local id
    for _ in 1 2 3; do
        xdotool mousemove --window "$window" "$voi_x" "$voi_y"
        sleep 0.5
        xdotool mousemove --window "$window" $((voi_x + 2)) $((voi_y + 2)) click 3
        for _ in $(seq 80); do
            kill -0 "$pid" 2>/dev/null || fail "tarvel ended while waiting for the VOI prompt"
            id=$(modal_window)
            if [ -n "$id" ]; then
                sleep 0.5
                echo "$id"
                return 0
            fi
            sleep 0.25
        done
    done
    fail "no VOI prompt after three right clicks inside the box"
}

# Ticks the prompt's check box at BOX_Y, answers OK and gives PATH to the chooser titled TITLE.
voi_file() {
    local box_y=$1 title=$2 path=$3 shot=$4 prompt chooser name
    prompt=$(voi_prompt) || exit 1
    [ "$(xdotool getwindowname "$prompt")" = "Modify VOI, or save-to/load-from file" ] ||
        fail "the right button brought \"$(xdotool getwindowname "$prompt")\", not the VOI prompt"
    xdotool mousemove --window "$prompt" 110 "$box_y" click 1
    sleep 0.5
    import -window root "$shots/$shot.png"
    xdotool windowfocus --sync "$prompt" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    window_goes "$prompt" "the VOI prompt stayed after OK"
    chooser=$(next_modal "the chooser \"$title\"") || exit 1
    name=$(xdotool getwindowname "$chooser")
    [ "$name" = "$title" ] || fail "\"$name\" came instead of \"$title\""
    xdotool windowfocus --sync "$chooser" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$path"
    xdotool key Return
    window_goes "$chooser" "the chooser stayed after $path"
}

# The file written: one VOI named "VOI" in 10 micrometre voxels of the 64-voxel reference, read
# by configparser and by the program's own reader in the same words.
check_vlf() {
    local file=$1 box=$2
    [ -f "$file" ] || fail "no $file was written"
    /usr/bin/python3 - "$file" "$box" <<'PY' || fail "configparser did not read the box in $file"
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.optionxform = str
assert c.read(sys.argv[1]), sys.argv[1]
d, v = c['Image Dimension For VOI'], c['VOI List']
for axis in 'XYZ':
    assert float(d['Global Pixel Size In Micron ' + axis]) == 10.0, d['Global Pixel Size In Micron ' + axis]
assert [d['Global Image ' + k] for k in ('Width', 'Height', 'Slices')] == ['64'] * 3
assert v['Number of VOI'] == '1' and v['ROI 0 Name'] == 'VOI', dict(v)
assert v['ROI 0 Dimension'].split() == ['0'] + sys.argv[2].split(), v['ROI 0 Dimension']
PY
    local b got
    read -r -a b <<<"$box"
    local want="first size ${b[0]} ${b[1]} ${b[2]} start ${b[3]} ${b[4]} ${b[5]} of 64 64 64"
    got=$("$read_voi_list" "$file" 10) || fail "the program's reader refused $file"
    # Here-strings, not pipes: grep -q leaving early would fail the pipe under pipefail.
    grep -qx "list 1 64x64x64 at 10x10x10 um" <<<"$got" && grep -qx "$want" <<<"$got" ||
        fail "the program's reader gave \"$got\", not \"$want\""
}

write_phantom_pair 0

start_tarvel 'Tarvel$' "$tarvel"

open_reg3d_panel
load_pair
sleep 2
# The panel moves aside so that the views show.
xdotool windowmove "$panel" 760 0
sleep 1
import -window root "$shots/voi_loaded.png"

# The default box: a tenth inside every edge of the 64-voxel reference.
voi_file "$save_box_y" "Save VOI definition in a VLF file (*.vlf)" "$work/first.vlf" voi_save_ticked
check_vlf "$work/first.vlf" "52 52 52 6 6 6"

# Another box (size, then start) in the same file.
/usr/bin/python3 - "$work/first.vlf" "$work/moved.vlf" <<'PY' || fail "configparser could not write the moved box"
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.optionxform = str
c.read(sys.argv[1])
c['VOI List']['ROI 0 Dimension'] = '0 30 24 40 10 12 8'
with open(sys.argv[2], 'w') as f:
    c.write(f, space_around_delimiters=False)
PY
voi_file "$load_box_y" "Load VOI definition parameters from a log file (*.log) or a VLF file (*.vlf)" \
    "$work/moved.vlf" voi_load_ticked
sleep 1
import -window root "$shots/voi_placed.png"

# What the windows hold now, in the program's own words: saved again, it is the moved box.
voi_file "$save_box_y" "Save VOI definition in a VLF file (*.vlf)" "$work/second.vlf" voi_save_again
check_vlf "$work/second.vlf" "30 24 40 10 12 8"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "the registration VOI was saved, read back, placed from another file and saved again; screenshots in $shots"
