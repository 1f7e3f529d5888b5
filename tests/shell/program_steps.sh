# Sourced after own_display.sh by the real-program tests that drive the program through its
# boxes: starting it on a private configuration and answering its modal windows by keyboard.
#   start_tarvel TITLE_PATTERN TARVEL ARGS...   (sets $pid and $window; waits up to $window_wait)
#   answer KEY [SHOT] [WHAT]                     (waits up to $step_wait; $shots for SHOT)
#   type_answer TEXT [WHAT]                      (types into the next modal window, then Return)
# A window whose title matches $busy_titles (an extended regex, e.g. a progress window) is not
# answered.
busy_titles=${busy_titles:-}

# Waits up to SECONDS for COMMAND to print a window id and prints it; fails naming WHAT when
# none comes or the program ends meanwhile.
await_id() {
    local seconds=$1 what=$2 id=
    shift 2
    for _ in $(seq $((seconds * 4))); do
        kill -0 "$pid" 2>/dev/null || fail "tarvel ended while waiting for $what"
        id=$("$@") || true
        [ -n "$id" ] && break
        sleep 0.25
    done
    [ -n "$id" ] || fail "no $what within ${seconds}s"
    echo "$id"
}

# This copy's own window titled PATTERN: another running copy may carry the same title.
titled() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n 1; }

start_tarvel() {
    local title=$1
    shift
    mkdir -p "$work/cfg" "$work/tmp" "$work/runtime"
    chmod 700 "$work/runtime"
    # Leaks are failures; those of the system's graphics and font libraries are theirs.
    ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="suppressions=$here/real_program.lsan" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        HOME=$work XDG_CONFIG_HOME=$work/cfg XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work/tmp \
        QT_QPA_PLATFORM=xcb "$@" >>"$work/tarvel.log" 2>&1 &
    pid=$!
    window=$(await_id "$window_wait" "window titled \"$title\"" titled "$title") || exit 1
    sleep 2
    base_ids=$(visible_ids)
}

visible_ids() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort; }

# Whether a busy window is showing.
busy() {
    local id
    [ -n "$busy_titles" ] || return 1
    for id in $(visible_ids); do
        xdotool getwindowname "$id" 2>/dev/null | grep -Eq "$busy_titles" && return 0
    done
    return 1
}

# A window of the program that was not there at the start, not a busy one and not one of
# $known_ids (windows the test placed itself); empty when there is none.
modal_window() {
    local id name
    for id in $(comm -13 <(echo "$base_ids") <(visible_ids)); do
        echo "${known_ids:-}" | grep -qx "$id" && continue
        # A window that went between the listing and now (a closed progress window) is no box.
        name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
        [ -n "$busy_titles" ] && echo "$name" | grep -Eq "$busy_titles" && continue
        echo "$id"
        return 0
    done
}

# Waits up to $step_wait for the next modal window and prints its id; fails naming WHAT.
next_modal() {
    local id
    id=$(await_id "$step_wait" "$1" modal_window) || exit 1
    sleep 0.5
    echo "$id"
}

# Waits up to $step_wait for window ID to go; fails with MESSAGE when it stays.
window_goes() {
    for _ in $(seq $((step_wait * 4))); do
        visible_ids | grep -qx "$1" || return 0
        sleep 0.25
    done
    fail "$2"
}

# Waits for the next modal window, optionally photographs the screen, presses the key and waits
# for that window to go.
answer() {
    local key=$1 shot=${2:-} what=${3:-a box}
    local id
    id=$(next_modal "$what") || exit 1
    [ -z "$shot" ] || import -window root "$shots/$shot.png"
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key --clearmodifiers "$key"
    window_goes "$id" "$what stayed after $key"
}

# Waits for the next modal window (a file chooser, a prompt), types TEXT into its focused field,
# presses Return and waits for that window to go.
type_answer() {
    local text=$1 what=${2:-a chooser}
    local id
    id=$(next_modal "$what") || exit 1
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$text"
    xdotool key Return
    window_goes "$id" "$what stayed after typing $text"
}

# Double-clicks at X Y in window WIN until a new modal window shows, as a person clicks again when
# a busy machine took the double-click for two single clicks; fails naming WHAT after five tries.
double_click_for_modal() {
    local win=$1 x=$2 y=$3 what=$4
    for _ in 1 2 3 4 5; do
        xdotool mousemove --window "$win" "$x" "$y" click --repeat 2 --delay 80 1
        for _ in $(seq 80); do
            kill -0 "$pid" 2>/dev/null || fail "tarvel ended while waiting for $what"
            [ -n "$(modal_window)" ] && return 0
            sleep 0.25
        done
    done
    fail "no $what after five double-clicks"
}

# Opens the Actions menu by the keyboard and goes UPS entries up from its first (the menu wraps to
# Exit), photographs it as SHOT when given, presses Return and waits for the panel whose title
# starts with TITLE; sets $panel, counts it as a known window and sizes it WIDTH x HEIGHT.
show_panel_by_actions() {
    local ups=$1 title=$2 width=$3 height=$4 shot=${5:-}
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers alt+a
    sleep 0.5
    for _ in $(seq "$ups"); do xdotool key Up; done
    sleep 0.5
    [ -z "$shot" ] || import -window root "$shots/$shot.png"
    xdotool key Return
    panel=
    for _ in $(seq $((step_wait * 4))); do
        panel=$(xdotool search --onlyvisible --name "^$title" 2>/dev/null | head -n 1) || true
        [ -n "$panel" ] && break
        sleep 0.25
    done
    [ -n "$panel" ] || fail "the command showed no \"$title\" panel"
    known_ids=$panel
    xdotool windowsize --sync "$panel" "$width" "$height" 2>/dev/null ||
        xdotool windowsize "$panel" "$width" "$height"
    sleep 1
}
