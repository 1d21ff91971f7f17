#!/usr/bin/env bash
# Measures how fast the mazegen window responds, in a virtual X server of its own:
# from launch to the first painted window, and from a click on the button to the
# finished maze on the screen (the first press after start-up, and later ones).
# Not a test: it prints figures and asserts nothing.
#
# It measures twice. Without a D-Bus session bus (CI, a bare Xvfb) Qt's D-Bus client
# starts dbus-launch by forking the program once during start-up; every page the
# program wrote before is then copied on its next write, which the first press pays
# for. With a bus address, as on a desktop session, there is no fork: the second
# figure set shows that case (the address points nowhere, which is enough for it).
#
# Usage: scripts/measure-window.sh [BUILD_DIR [LAUNCHES [PRESSES]]]
#   BUILD_DIR defaults to build; it needs the targets mazegen and window_timer.
set -euo pipefail

build=${1:-build}
launches=${2:-20}
presses=${3:-20}
for program in mazegen window_timer; do
    [[ -x $build/bin/$program ]] || {
        echo "build $program first: ninja -C $build $program" >&2
        exit 1
    }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    set +e  # a process that is already gone must not stop the rest of the clean-up
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# -br: a black root, so the timer can tell when the window has been painted.
Xvfb -noreset -nolisten tcp -br -screen 0 1280x1024x24 -displayfd 3 \
    3>"$work/display" >"$work/xvfb.log" 2>&1 </dev/null &
xvfb_pid=$!
deadline=$((SECONDS + 20))
until [[ -s $work/display ]]; do
    ((SECONDS < deadline)) || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.01
done
display=$(head -n1 "$work/display")
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb

echo "mazegen on Xvfb, $launches launches with $presses presses each, $(nproc) cores"
echo
echo "No session bus (Qt forks dbus-launch once at start-up):"
env -u DBUS_SESSION_BUS_ADDRESS \
    "$build/bin/window_timer" "$build/bin/mazegen" "$launches" "$presses"
echo
echo "With a session bus address, as on a desktop (no fork):"
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    "$build/bin/window_timer" "$build/bin/mazegen" "$launches" "$presses"
