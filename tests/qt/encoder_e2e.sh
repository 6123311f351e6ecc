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
fail() { echo "FAIL: $*" >&2; exit 1; }

# A free display: no socket and no lock file of another server.
display=""
for n in $(seq 90 190); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do
        DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && { display=":$n"; break; }
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    [[ -n $display ]] && break
done
if [[ -z $display ]]; then
    [[ ${CI:-} == true ]] && fail "Xvfb cannot start: $(cat "$work/xvfb.log" 2>/dev/null)"
    echo "SKIP: Xvfb cannot start here"
    exit 77
fi
export DISPLAY=$display

if [[ $case == wm ]]; then
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    sleep 0.5
fi

# Waits until a window named $1 is there (or, with "gone", no longer) and prints its id.
wait_window() {
    local name=$1 want=${2:-there}
    for _ in $(seq 100); do
        local id
        id=$(xdotool search --name "^$name\$" 2>/dev/null | head -1 || true)
        if [[ $want == there && -n $id ]]; then echo "$id"; return 0; fi
        if [[ $want == gone && -z $id ]]; then return 0; fi
        sleep 0.1
    done
    fail "window '$name' is not $want"
}
window_there() { [[ -n $(xdotool search --name "^$1\$" 2>/dev/null | head -1) ]]; }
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
        for _ in $(seq 30); do "$@" && return 0; sleep 0.1; done
    done
    fail "$key in window $window did not lead to: $*"
}
start_encoder() {
    "$encoder" "$@" >>"$work/encoder.log" 2>&1 &
    app=$!
    pids+=("$app")
    main=$(wait_window "Orvo Encoder")
    sleep 0.3
}
quit_encoder() {
    press_until "$main" ctrl+q eval '! kill -0 "$app" 2>/dev/null'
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
logfile() { find "$HOME" -name OrvoEncodingLog.txt | head -1; }

source=$work/clip.mov
head -c 4000000 /dev/urandom >"$source"

if [[ $case == plain ]]; then
    start_encoder --rate 400000
    import -window root "$artefacts/main-window.png"
    # A source through the file dialog, its path typed.
    press_until "$main" ctrl+o window_there "Add sources"
    picker=$(wait_window "Add sources")
    xdotool windowfocus --sync "$picker"
    sleep 0.3
    xdotool type --delay 5 "$source"
    xdotool key Return
    wait_window "Add sources" gone
    # Start, with the copy slow: the progress dialog is a window with the queue's title.
    press_until "$main" ctrl+Return window_there "Encoding 1 source"
    dialog=$(wait_window "Encoding 1 source")
    sleep 0.3
    import -window root "$artefacts/progress-dialog.png"
    press_until "$dialog" Escape eval '! window_there "Encoding 1 source"'
    sleep 0.3
    [[ ! -e $work/clip.mp4 ]] || fail "a cancelled encoding left its output"
    leftovers=$(find "$work" -maxdepth 1 -name '.*' ! -name . | grep -v '/\.\.$' || true)
    [[ -z $leftovers ]] || fail "a cancelled encoding left $leftovers"
    iconv -f UTF-16LE -t UTF-8 "$(logfile)" | grep -q "Encoding of $source cancelled" ||
        fail "the log does not say the encoding was cancelled"
    quit_encoder

    # A second run encodes; the window moved and resized comes back at that frame.
    start_encoder "$source"
    press_until "$main" ctrl+Return test -e "$work/clip.mp4"
    wait_window "Encoding 1 source" gone
    cmp -s "$source" "$work/clip.mp4" || fail "the second run did not encode the source"
    xdotool windowmove --sync "$main" 210 130
    xdotool windowsize --sync "$main" 720 520
    sleep 0.3
    before=$(frame_of "$main")
    quit_encoder
    start_encoder
    after=$(frame_of "$main")
    [[ $before == "$after" ]] || fail "the frame was '$before', after a restart '$after'"
    quit_encoder

    # A frame saved off the screen comes back onto it.
    "$tool" window set main 3000 2000 3600 2400 >/dev/null
    start_encoder
    read -r x y w h <<<"$(frame_of "$main")"
    ((x >= 0 && y >= 0 && x + w <= 1280 && y + h <= 800)) ||
        fail "the frame $x $y $w $h is off the 1280x800 screen"
    ((w == 600 && h == 400)) || fail "the frame's size $w x $h is not the saved 600 x 400"
    quit_encoder
else
    # Under a window manager: the frame saved is the frame shown, decorations included.
    "$tool" window set main 150 120 950 720 >/dev/null
    start_encoder
    sleep 0.5
    read -r x y w h <<<"$(frame_of "$main")"
    [[ "$x $y $w $h" == "150 120 800 600" ]] || fail "shown at $x $y $w $h, not 150 120 800 600"
    quit_encoder
    "$tool" window get main | grep -q "150 120 950 720" ||
        fail "saved $("$tool" window get main), not 150 120 950 720"
fi
echo "PASS: $case"
