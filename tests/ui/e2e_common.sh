# shellcheck shell=bash
# What the end-to-end tests of the window share. Source it after setting `work` (a
# scratch folder), `xvfb_pid` and `app_pid` (empty until started) and, optionally,
# `app_stop_signal` (TERM by default): the window and the X server are stopped and the
# folder removed however the test ends.
# shellcheck disable=SC2154  # work, xvfb_pid and app_pid are the sourcing script's

cleanup() {
    set +e  # a process that is already gone must not stop the rest of the clean-up
    [[ -n $app_pid ]] && kill -"${app_stop_signal:-TERM}" "$app_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        [[ -s $log ]] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
    done
    exit 1
}

# wait_for WHAT COMMAND...: runs COMMAND every 10 ms until it succeeds, for 20 s at most.
wait_for() {
    local what=$1
    shift
    local deadline=$((SECONDS + 20))
    until "$@"; do
        ((SECONDS < deadline)) || fail "timed out waiting for $what"
        sleep 0.01
    done
}
