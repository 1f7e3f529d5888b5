#!/usr/bin/env bash
# The image overlay options through the real program as a person uses them: a micro-XRF scan of
# two channel series (8-bit BMP with scan logs whose "Mode" is "micro-XRF") opened as the
# program's argument, the overlay dialog of the opening accepted without a primary, then
# Options > "Change Image-overlay Options ...", the "Primary" row double-clicked, a 16-bit TIFF
# primary series chosen in the file chooser, and OK. configparser must find no "Last-used
# primary image" in the channels' logs after the opening, and the chosen primary in each of them
# after the options' OK.
#   real_program_overlay.sh TARVEL MAKE_DATASET SCREENSHOT_FOLDER
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 TARVEL MAKE_DATASET SCREENSHOT_FOLDER" >&2; exit 2; }
tarvel=$1 make_dataset=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
readonly window_wait=120 step_wait=180

source "$here/own_display.sh" tarvel-overlay
source "$here/program_steps.sh"

mkdir -p "$shots"
xrf="$work/xrf" primary_folder="$work/primary"
for bin in 0 1; do
    "$make_dataset" "$xrf" --prefix "xrf~#0${bin}02~_rec" --format bmp8 --size 48x40 --count 3 \
        --recon >/dev/null || fail "the channel series $bin was not written"
    # The log's lines end in CR LF; the added ones keep that.
    sed -i "s/^\[Acquisition\]\(\r\?\)\$/&\nMode=micro-XRF\1\nCharacteristic Lines=Line $bin\1/" \
        "$xrf/xrf~#0${bin}02~_rec.log"
done
"$make_dataset" "$primary_folder" --prefix prim_rec --format tif16 --size 48x40 --count 3 \
    --recon >/dev/null || fail "the primary series was not written"
primary="$primary_folder/prim_rec0001.tif"

# The key in each channel's log: its value, or "-" when the log has none.
primary_in_logs() {
    /usr/bin/python3 - "$xrf" <<'PY'
import configparser, sys
for bin in (0, 1):
    log = configparser.ConfigParser(strict=False, interpolation=None)
    log.optionxform = str
    assert log.read('%s/xrf~#0%d02~_rec.log' % (sys.argv[1], bin)), bin
    print(log.get('Viewing options', 'Last-used primary image', fallback='-'))
PY
}

# Waits up to $step_wait for a window of the program whose title matches PATTERN and prints its
# id; fails naming WHAT. Windows that come and go before it (a progress window) are passed over.
titled_window() {
    local id
    id=$(await_id "$step_wait" "$2" titled "$1") || exit 1
    sleep 0.5
    echo "$id"
}

# The scan is opened as the program's argument: its opening road runs the overlay dialog before
# the main window shows.
overlay_title='^Image overlay/combine options$'
start_tarvel "$overlay_title" "$tarvel" "$xrf/xrf~#0002~_rec0000.bmp"
import -window root "$shots/overlay_opening.png"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers Return
window_goes "$window" "the overlay dialog of the opening stayed after OK"
window=$(titled_window '^Tarvel - xrf' "the main window of the overlay") || exit 1
sleep 1
import -window root "$shots/overlay_opened.png"
[ "$(primary_in_logs)" = "$(printf -- '-\n-')" ] ||
    fail "the opening without a primary wrote into the logs: $(primary_in_logs)"

# Options: "Preferences at Loading" is the first entry; four Downs reach the overlay options.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+o
sleep 0.5
for _ in 1 2 3 4; do xdotool key Down; done
sleep 0.5
import -window root "$shots/options_menu.png"
xdotool key Return
dialog=$(titled_window "$overlay_title" "the overlay options dialog") || exit 1
sleep 1
import -window root "$shots/overlay_options.png"

# The "Primary" row: the list starts 7 dialog units down (of the dialog's 262) and its first
# row lies about 25 pixels below that, under the header.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
row_x=$((WIDTH / 8)) row_y=$((HEIGHT * 7 / 262 + 25))
base_ids=$(visible_ids)
double_click_for_modal "$dialog" "$row_x" "$row_y" "the primary chooser"
type_answer "$primary" "the primary chooser"
sleep 1
import -window root "$shots/overlay_with_primary.png"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key --clearmodifiers Return
window_goes "$dialog" "the overlay options dialog stayed after OK"
sleep 1
import -window root "$shots/overlay_options_done.png"

[ "$(primary_in_logs)" = "$(printf '%s\n%s' "$primary" "$primary")" ] ||
    fail "the channels' logs do not name the primary: $(primary_in_logs)"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "the overlay options named the primary in both channels' logs; screenshots in $shots"
