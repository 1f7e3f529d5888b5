#!/usr/bin/env bash
# Saving the coronal images as a new dataset through the real program as a person does it: a
# series written by tarvel-make-dataset and opened in 3D from the command line under a display
# of its own, Actions > "Save ..." > "Coronal(X-Z) Images As a Dataset" reached by the keyboard,
# a new name typed into the chooser and the notes confirmed. PIL must read one image per row of
# the volume, each as wide as the volume and as high as its slices, and a second run on the
# first new file must come up titled after the new prefix.
#   real_program_save.sh TARVEL MAKE_DATASET SCREENSHOT_FOLDER
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 TARVEL MAKE_DATASET SCREENSHOT_FOLDER" >&2; exit 2; }
tarvel=$1 make_dataset=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
readonly window_wait=120 step_wait=120

busy_titles='^Saving|^Please wait'
source "$here/own_display.sh" tarvel-save
source "$here/program_steps.sh"

"$make_dataset" "$work/data" --size 64x48 --count 16 >/dev/null
first="$work/data/scan0000.bmp"
[ -f "$first" ] || fail "tarvel-make-dataset wrote no $first"
mkdir -p "$work/out" "$shots"

registry="$work/cfg/Korvane/Tarvel/registry.txt"
mkdir -p "$(dirname "$registry")"
cat >"$registry" <<'EOF'
[Software\Korvane\Tarvel\Preferences]
"Load 3D data automatically"=dword:00000001
EOF

start_tarvel '^Tarvel - scan' "$tarvel" "$first"

# Actions opens on its first item; Up wraps to Exit and Up again reaches "Save ..." above it.
# Right opens the popup on "Select a VOI to Save ..."; the coronal dataset item is four down.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+a
sleep 1
xdotool key Up Up Right
sleep 1
xdotool key Down Down Down Down
sleep 0.5
import -window root "$shots/save_menu.png"
xdotool key Return

# The chooser: its name field holds the proposal; the new name replaces it.
chooser=
for _ in $(seq $((step_wait * 4))); do
    chooser=$(xdotool search --onlyvisible --name '^Save coronal\(X-Z\) images as a new dataset' 2>/dev/null | head -n 1) || true
    [ -n "$chooser" ] && break
    sleep 0.25
done
[ -n "$chooser" ] || fail "no coronal dataset chooser within ${step_wait}s"
sleep 1
import -window root "$shots/save_chooser.png"
xdotool windowfocus --sync "$chooser"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$work/out/cut.bmp"
xdotool key Return
for _ in $(seq $((step_wait * 4))); do
    xdotool search --onlyvisible --name '^Save coronal' >/dev/null 2>&1 || break
    sleep 0.25
done
# The notes on the grey values, when the display changes them, are confirmed.
for _ in $(seq 20); do
    [ -n "$(modal_window)" ] && { answer Return save_notes "the notes on the grey values"; break; }
    ls "$work/out"/cut*.bmp >/dev/null 2>&1 && break
    sleep 0.25
done

# The writer is done when the side view (written after the images) is there.
for _ in $(seq $((step_wait * 4))); do
    [ "$(ls "$work/out"/cut*.bmp 2>/dev/null | wc -l)" -ge 48 ] && [ -f "$work/out/cut.log" ] && break
    sleep 0.25
done
checked=$(/usr/bin/python3 - "$work/out" <<'PY'
import sys, glob, re
from PIL import Image
files = sorted(f for f in glob.glob(sys.argv[1] + '/cut*.bmp') if re.search(r'cut\d{4}\.bmp$', f))
sizes = set(Image.open(f).size for f in files)
print(len(files), sorted(sizes), files[0].rsplit('/', 1)[1])
PY
) || fail "PIL could not read the saved images"
[ "$checked" = "48 [(64, 16)] cut0000.bmp" ] || fail "saved images: $checked (48 images of 64 x 16 wanted)"

# The screen, once: Screen Display is the last item of "Save ..."; No to the series question
# (Tab to No, space), the name typed into the chooser.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+a
sleep 1
xdotool key Up Up Right
sleep 1
xdotool key Up Return
question=
for _ in $(seq $((step_wait * 4))); do
    question=$(modal_window)
    [ -n "$question" ] && break
    sleep 0.25
done
[ -n "$question" ] || fail "no series question within ${step_wait}s"
sleep 0.5
import -window root "$shots/capture_question.png"
xdotool windowfocus --sync "$question"
xdotool key --clearmodifiers Tab space
chooser=
for _ in $(seq $((step_wait * 4))); do
    chooser=$(xdotool search --onlyvisible --name '^Save current image display as shown' 2>/dev/null | head -n 1) || true
    [ -n "$chooser" ] && break
    sleep 0.25
done
[ -n "$chooser" ] || fail "no capture chooser within ${step_wait}s"
sleep 1
xdotool windowfocus --sync "$chooser"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$work/out/shot.bmp"
xdotool key Return
for _ in $(seq $((step_wait * 4))); do
    [ -s "$work/out/shot.bmp" ] && break
    sleep 0.25
done
sleep 1
/usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])' \
    "$work/out/shot.bmp" "$shots/capture.png" || fail "PIL could not read the capture"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

# A second run on the first new file.
start_tarvel '^Tarvel - cut' "$tarvel" "$work/out/cut0000.bmp"
import -window root "$shots/second_run.png"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "the coronal images were saved, read by PIL and opened again; screenshots in $shots"
