#!/usr/bin/env bash
# The real mazegen in a virtual X server of its own: a maze dragged out of the picture
# (with xdotool's real mouse events) leaves a PNG file in a folder of the window's own,
# in TMPDIR. However the window then ends, that folder is gone afterwards:
#   - SIGTERM (kill, a shutdown) and SIGHUP (a closed terminal, a logout), while the
#     drag is still held;
#   - a lost display: the X server ends under the window, the drag dropped (during a
#     drag Qt's X platform may crash instead of exiting, which the crash handlers
#     cover; the test of ui::DragFolder checks those).
# Usage: drag_folder_e2e.sh MAZEGEN MAZE_SHOT_CHECK
set -euo pipefail

mazegen=$1
check=$2
work=$(mktemp -d)
mkdir -m 0700 "$work/runtime"  # Qt's XDG_RUNTIME_DIR, outside TMPDIR
xvfb_pid=
app_pid=

# shellcheck disable=SC2034  # read by the clean-up in e2e_common.sh
app_stop_signal=KILL
# shellcheck source=tests/ui/e2e_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

read -r button_x button_y < <("$check" point button)
read -r picture_x picture_y < <("$check" point picture)

windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }
has_a_window() { [[ -n $(windows) ]]; }
dragged_file() { compgen -G "$work/tmp/*/maze-*.png" >/dev/null; }
ended() { ! kill -0 "$app_pid" 2>/dev/null; }

# Starts a fresh X server and the window in it, shows a maze and drags it out, holding
# the button down.
start_and_drag() {
    rm -rf "$work/tmp"
    mkdir "$work/tmp"
    rm -f "$work/display"
    Xvfb -noreset -nolisten tcp -screen 0 1280x1024x24 -displayfd 3 \
        3>"$work/display" >"$work/xvfb.log" 2>&1 </dev/null &
    xvfb_pid=$!
    wait_for "Xvfb" test -s "$work/display"
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
    # What is checked is the folder; leaks at a forced exit are not this test's business.
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
        XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" QT_QPA_PLATFORM=xcb "$mazegen" >"$work/mazegen.log" 2>&1 </dev/null &
    app_pid=$!
    wait_for "the window" has_a_window
    win=$(windows | head -n1)
    xdotool mousemove --window "$win" "$button_x" "$button_y" click 1
    sleep 0.5
    xdotool mousemove --window "$win" "$picture_x" "$picture_y" mousedown 1
    local step
    for step in 10 20 30 40 50 60; do
        xdotool mousemove --window "$win" $((picture_x + step)) "$picture_y"
        dragged_file && break
        sleep 0.05
    done
    wait_for "the dragged file in TMPDIR" dragged_file
}

# finish WHAT STATUS...: waits for the window to end, checks that it ended with one of
# the STATUSes (128 + a signal's number when a signal ended it) and that TMPDIR is empty
# again.
finish() {
    local what=$1
    shift
    wait_for "the window to end after $what" ended
    local status=0
    wait "$app_pid" 2>/dev/null || status=$?
    app_pid=
    [[ " $* " == *" $status "* ]] || fail "after $what the window ended with status $status, not $*"
    local left
    left=$(find "$work/tmp" -mindepth 1)
    [[ -z $left ]] || fail "after $1 these are left: $left"
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
}

for signal in TERM HUP; do
    echo "SIG$signal during a drag"
    start_and_drag
    kill -"$signal" "$app_pid"
    finish "SIG$signal" $((128 + $(kill -l "$signal")))
done

echo "the display lost after a drag"
start_and_drag
xdotool mouseup 1
sleep 0.5
kill "$xvfb_pid"
# Qt's X platform ends the program with exit(1) when its connection breaks; under load
# it sometimes crashes first, in its drag handling, which ends the window of SIGSEGV or,
# under AddressSanitizer, SIGABRT. The folder must be gone either way.
finish "a lost display" 1 $((128 + $(kill -l SEGV))) $((128 + $(kill -l ABRT)))

echo "PASS"
