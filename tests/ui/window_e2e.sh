#!/usr/bin/env bash
# The real mazegen in a virtual X server of its own, driven only with real mouse and
# keyboard events (xdotool) and judged from screenshots (ImageMagick's import):
#   - a press of the button shows a valid 128 x 64 maze, white elsewhere;
#   - a bad number gives a modal error box, which Enter closes, and a white picture;
#   - the arrow keys move the radio selection, and the second item makes Edit1
#     editable.
# Usage: window_e2e.sh MAZEGEN MAZE_SHOT_CHECK
set -euo pipefail

mazegen=$1
check=$2
work=$(mktemp -d)
xvfb_pid=
app_pid=

# shellcheck source=tests/ui/e2e_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

Xvfb -noreset -nolisten tcp -screen 0 1280x1024x24 -displayfd 3 \
    3>"$work/display" >"$work/xvfb.log" 2>&1 </dev/null &
xvfb_pid=$!
wait_for "Xvfb" test -s "$work/display"
display=$(head -n1 "$work/display")
export DISPLAY=":$display"

# Under AddressSanitizer, strict string checks take libxkbcommon's strndup of an exact
# length for an overflow; the check, not the library, is wrong there.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0" QT_QPA_PLATFORM=xcb \
    "$mazegen" >"$work/mazegen.log" 2>&1 </dev/null &
app_pid=$!

# The program's visible top-level windows, one id a line.
windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }
window_count() { windows | grep -c . || true; }
has_windows() { [[ $(window_count) -eq $1 ]]; }

shot() { import -window "$win" "$work/shot.png" 2>/dev/null; }
colours() { shot && "$check" colours "$work/shot.png"; }
picture_is() {  # picture_is face|white
    local fill face
    read -r fill face < <(colours) || return 1
    case $1 in
        face) [[ $fill == "$face" ]] ;;
        white) [[ $fill == "#ffffff" ]] ;;
    esac
}
shows_maze() { shot && "$check" maze "$work/shot.png" 128 64 >"$work/maze-check.txt"; }

click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
# point NAME: where the user clicks, as the test programs know it.
point() { "$check" point "$1"; }
read -r button_x button_y < <(point button)
read -r length_x length_y < <(point length-box)
read -r continue_x continue_y < <(point continue-box)
read -r item_x item_y < <(point first-mode-item)
click_generate() { click "$button_x" "$button_y"; }
# Replaces the text of the edit box at X, Y as a person would: click, select all, type.
retype() {
    click "$1" "$2"
    xdotool key ctrl+a
    xdotool type -- "$3"
}

# An error box: the second window, modal, captioned with the program's file name.
error_box_opens() {
    wait_for "the error box" has_windows 2
    box=$(windows | grep -vx "$win" | head -n1)
    [[ $(xdotool getwindowname "$box") == mazegen ]] ||
        fail "the box's caption is '$(xdotool getwindowname "$box")'"
    xprop -id "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "the box is not modal"
}
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }
error_box_closes_with_enter() {
    wait_for "the keyboard focus on the error box" has_focus "$box"
    xdotool key Return
    wait_for "the error box to close" has_windows 1
}

wait_for "the window" has_windows 1
win=$(windows)
[[ $(xdotool getwindowname "$win") == "Генератор лабиринта" ]] || fail "wrong caption"
xprop -id "$win" WM_NORMAL_HINTS | grep -q "program specified minimum size: 1047 by 644" ||
    fail "the window is not at least 1047 x 644"
xprop -id "$win" WM_NORMAL_HINTS | grep -q "program specified maximum size: 1047 by 644" ||
    fail "the window is not fixed at 1047 x 644"
wait_for "the face colour where the picture will be" picture_is face

echo "press the button"
click_generate
wait_for "a valid 128 x 64 maze ($(cat "$work/maze-check.txt" 2>/dev/null))" shows_maze

echo "a bad number"
retype "$length_x" "$length_y" 12x
click_generate
error_box_opens
error_box_closes_with_enter
wait_for "a white picture after the failed run" picture_is white
retype "$length_x" "$length_y" 128
click_generate
wait_for "a maze again after the error" shows_maze

echo "switch the mode with the arrow keys"
click "$item_x" "$item_y"   # the selected first item: focus only
# Every arrow moves to the other item, wrapping: Down to the second, Up to the first,
# Up again round to the second.
xdotool key Down Up Up
# Text typed into Edit1 only arrives when it is enabled; this text cannot convert.
retype "$continue_x" "$continue_y" abc
click_generate
error_box_opens
error_box_closes_with_enter

echo "PASS"
