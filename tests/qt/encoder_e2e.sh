#!/usr/bin/env bash
# orvo-encoder end to end under an X server of its own (Xvfb on a free display, removed
# after), driven with xdotool as a user would:
#   plain  the program starts; a source added through the file dialog (the path typed); Start
#          (the copy rate-limited) shows the progress dialog as a window with its title;
#          Escape cancels it (no temporary file left, the log says cancelled); a second run
#          encodes; the window moved and resized, quit with Ctrl+Q, comes back at that frame;
#          a frame saved off the screen comes back on it.
#   wm     the same frame round trip under openbox, where the frame holds decorations.
# Screenshots of the main window and of the dialog go to ARTEFACTS.
#   encoder_e2e.sh plain|wm ENCODER TOOL ARTEFACTS
# Exits 77 (skipped) only where Xvfb cannot start, and never under CI=true.
set -euo pipefail
case=$1 encoder=$2 tool=$3 artefacts=$4
mkdir -p "$artefacts"
work=$(mktemp -d "${TMPDIR:-/tmp}/orvo-e2e-XXXXXX")
export HOME=$work/home
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR LC_ALL LC_MESSAGES
export LANG=C.UTF-8
# Under LeakSanitizer, Qt's own allocations that outlive the program are not its leaks; the
# libraries they come from show only in whole stacks.
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan-qt.supp
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    kill -0 "${xvfb:-0}" 2>/dev/null || echo "(the X server has ended: $(cat "$work/xvfb.log"))" >&2
    if [[ -s $work/encoder.log ]]; then
        echo "(the program's last output:" >&2
        tail -n 20 "$work/encoder.log" >&2
        echo ")" >&2
    fi
    exit 1
}

# The server takes a free display itself and writes its number once it accepts connections
# (another server starting at the same moment can never be taken for ours).
display=""
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=($xvfb)
for _ in $(seq 300); do
    number=$(cat "$work/display")
    if [[ $number =~ ^[0-9]+$ ]] && DISPLAY=:$number xdotool getdisplaygeometry >/dev/null 2>&1
    then
        display=:$number
        break
    fi
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
if [[ -z $display ]]; then
    [[ ${CI:-} == true ]] && fail "Xvfb cannot start: $(cat "$work/xvfb.log" 2>/dev/null)"
    echo "SKIP: Xvfb cannot start here"
    exit 77
fi
export DISPLAY=$display

# Every wait below polls for what it waits for, up to a bound generous enough for a machine
# that is busy (or a sanitizer build): a slow machine only makes the case take longer.
# Polls $@ every tenth of a second for up to $bound seconds (30 by default).
within() {
    local bound=${bound:-30}
    for _ in $(seq $((bound * 10))); do "$@" && return 0; sleep 0.1; done
    return 1
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

if [[ $case == wm ]]; then
    # Now and then openbox cannot open a display that answers everyone else (seen while
    # other servers start and end beside this one): it ends at once, and is started again.
    for _ in 1 2 3; do
        openbox >>"$work/openbox.log" 2>&1 &
        openbox=$!
        pids+=($openbox)
        wm_ends_or_runs() { wm_running || ! kill -0 "$openbox" 2>/dev/null; }
        within wm_ends_or_runs && wm_running && break
    done
    wm_running || fail "openbox did not take the screen: $(cat "$work/openbox.log")"
fi

# The id of the shown window named $1, if there is one.
window_of() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
window_there() { [[ -n $(window_of "$1") ]]; }
window_gone() { ! window_there "$1"; }
# Waits until a window named $1 is shown and prints its id.
wait_window() {
    within window_there "$1" || fail "no window '$1' shown"
    window_of "$1"
}
# Presses the key $2 in the window $1 until the command after them succeeds (a key sent while
# the program is still busy with the window system can go astray; each key here does nothing
# a second time once it took effect).
press_until() {
    local window=$1 key=$2
    shift 2
    for _ in $(seq 5); do
        xdotool windowactivate --sync "$window" 2>/dev/null ||
            xdotool windowfocus --sync "$window" 2>/dev/null || true
        xdotool key "$key"
        bound=10 within "$@" && return 0
    done
    fail "$key in window $window did not lead to: $*"
}
start_encoder() {
    "$encoder" "$@" >>"$work/encoder.log" 2>&1 &
    app=$!
    pids+=("$app")
    main=$(bound=60 wait_window "Orvo Encoder")
}
app_ended() { ! kill -0 "$app" 2>/dev/null; }
quit_encoder() {
    press_until "$main" ctrl+q app_ended
    local status=0
    wait "$app" || status=$?
    ((status == 0)) || fail "the program ended with status $status: $(tail -20 "$work/encoder.log")"
}
# The frame of the main window: its outer window's position and size, the decorations of a
# window manager included.
frame_of() {
    local id=$1 top=$1
    # Under a window manager the program's window sits inside the manager's frame.
    local line
    while line=$(xwininfo -id "$top" -children | grep "Parent window id:") &&
        [[ $line != *"(the root window)"* ]]; do
        top=$(sed 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/' <<<"$line")
    done
    xwininfo -id "$top" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
        /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
# Waits until the main window's frame is "$1" (x y w h); fails with the frame last seen.
frame_is() { frame=$(frame_of "$main") && [[ $frame == "$1" ]]; }
wait_frame() { within frame_is "$1" || fail "${2:-the frame} is '$frame', not '$1'"; }
# Whether the window $1 has been drawn (more than one colour in it).
drawn() { (($(import -window "$1" -format %k info: 2>/dev/null || echo 0) > 1)); }
# A screenshot of the whole screen to $1, once the window $2 has been drawn.
screenshot() {
    within drawn "$2" || fail "the window $2 was never drawn"
    import -window root "$1"
}
logfile() { find "$HOME" -name OrvoEncodingLog.txt | head -1; }
log_says() { iconv -f UTF-16LE -t UTF-8 "$(logfile)" 2>/dev/null | grep -qF "$1"; }

source=$work/clip.mov
head -c 4000000 /dev/urandom >"$source"

if [[ $case == plain ]]; then
    # The copy takes 40 s at this rate: the dialog stays up however slow the machine is.
    start_encoder --rate 100000
    screenshot "$artefacts/main-window.png" "$main"
    # A source through the file dialog, its path typed.
    press_until "$main" ctrl+o window_there "Add sources"
    picker=$(wait_window "Add sources")
    xdotool windowfocus --sync "$picker"
    xdotool type --delay 5 "$source"
    xdotool key Return
    within window_gone "Add sources" || fail "the file dialog stayed open"
    # Start, with the copy slow: the progress dialog is a window with the queue's title.
    press_until "$main" ctrl+Return window_there "Encoding 1 source"
    dialog=$(wait_window "Encoding 1 source")
    screenshot "$artefacts/progress-dialog.png" "$dialog"
    press_until "$dialog" Escape window_gone "Encoding 1 source"
    # The queue's last line comes once its worker has ended, the cancelled copy cleaned up.
    within log_says "Queue cancelled" || fail "the log does not say the queue was cancelled"
    [[ ! -e $work/clip.mp4 ]] || fail "a cancelled encoding left its output"
    leftovers=$(find "$work" -maxdepth 1 -name '.*' ! -name . | grep -v '/\.\.$' || true)
    [[ -z $leftovers ]] || fail "a cancelled encoding left $leftovers"
    log_says "Encoding of $source cancelled" ||
        fail "the log does not say the encoding was cancelled"
    quit_encoder

    # A second run encodes; the window moved and resized comes back at that frame.
    start_encoder "$source"
    press_until "$main" ctrl+Return test -e "$work/clip.mp4"
    within log_says "Queue completed" || fail "the log does not say the second run completed"
    cmp -s "$source" "$work/clip.mp4" || fail "the second run did not encode the source"
    xdotool windowmove --sync "$main" 210 130
    xdotool windowsize --sync "$main" 720 520
    wait_frame "210 130 720 520" "moved and resized, the frame"
    quit_encoder
    start_encoder
    wait_frame "210 130 720 520" "after a restart, the frame"
    quit_encoder

    # A frame saved off the screen comes back onto it, at its size.
    "$tool" window set main 3000 2000 3600 2400 >/dev/null
    start_encoder
    on_screen() {
        read -r x y w h <<<"$(frame_of "$main")"
        ((x >= 0 && y >= 0 && x + w <= 1280 && y + h <= 800 && w == 600 && h == 400))
    }
    within on_screen || fail "the frame $x $y $w $h is not a 600 x 400 one on the 1280x800 screen"
    quit_encoder
else
    # Under a window manager: the frame saved is the frame shown, decorations included.
    "$tool" window set main 150 120 950 720 >/dev/null
    start_encoder
    wait_frame "150 120 800 600" "shown under openbox, the frame"
    quit_encoder
    "$tool" window get main | grep -q "150 120 950 720" ||
        fail "saved $("$tool" window get main), not 150 120 950 720"
fi
echo "PASS: $case"
