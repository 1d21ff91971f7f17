#!/usr/bin/env bash
# Times the whole mazegen-cli process and prints three tables:
#   - start-up: the default 128 x 64 text maze against /bin/true (the cost of creating
#     any process here), run in turns, median of many runs;
#   - PNG memory: peak memory of a picture against the text of the same maze;
#   - large mazes: median wall time of 5 runs and the peak memory of the slowest run,
#     text output to /dev/null, in both modes, and in last mode once more solved: the
#     longest doors, the solution drawn and the statistics written.
#
#   scripts/bench-cli.sh [build folder] [sides...]
#
# Defaults: build/ and sides 1024 4096 16384. Needs GNU time (package `time`).
set -euo pipefail

build=${1:-build}
shift || true
sides=("$@")
[ ${#sides[@]} -gt 0 ] || sides=(1024 4096 16384)
tool="$build/bin/mazegen-cli"
runs=5
startup_runs=301

[ -x "$tool" ] || { echo "no $tool: build the project first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

# median FILE: the middle of the numbers in FILE, one a line.
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "Start-up, $startup_runs runs each in turns (milliseconds, median):"
for ((run = 0; run < startup_runs; ++run)); do
    start=$EPOCHREALTIME
    /bin/true
    end=$EPOCHREALTIME
    echo "$start $end" >>"$work/floor"
    start=$EPOCHREALTIME
    "$tool" --seed "$run" >/dev/null
    end=$EPOCHREALTIME
    echo "$start $end" >>"$work/tool"
done
for name in floor tool; do
    awk '{ printf "%.3f\n", ($2 - $1) * 1000 }' "$work/$name" >"$work/$name.ms"
done
floor=$(median "$work/floor.ms")
whole=$(median "$work/tool.ms")
awk -v f="$floor" -v t="$whole" 'BEGIN {
    printf "  /bin/true %.2f ms, mazegen-cli %.2f ms: floor + %.2f ms\n\n", f, t, t - f }'

echo "PNG memory against text, 8192 x 8192 cells, cell size 4 (peak MiB):"
for format in text png; do
    kib=$( { /usr/bin/time -f '%M' "$tool" --length 8192 --width 8192 --seed 1 \
        --format "$format" --cell-size 4 >/dev/null; } 2>&1 | tail -n 1)
    awk -v f="$format" -v k="$kib" 'BEGIN { printf "  %-5s %8.1f\n", f, k / 1024 }'
done
echo

printf '%-8s %-7s %10s %12s %14s\n' side mode "median s" "peak MiB" "bytes/cell"
for side in "${sides[@]}"; do
    for mode in last random solved; do
        extra=()
        [[ $mode == solved ]] && extra=(--openings longest --solution --stats /dev/null)
        times=()
        peak=0
        for ((run = 1; run <= runs; run++)); do
            stats=$( { /usr/bin/time -f '%e %M' "$tool" --length "$side" --width "$side" \
                --mode "${mode/solved/last}" --seed "$run" "${extra[@]}" \
                --format text >/dev/null; } 2>&1 | tail -n 1)
            times+=("${stats% *}")
            kib=${stats#* }
            ((kib > peak)) && peak=$kib
        done
        median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
        awk -v side="$side" -v mode="$mode" -v median="$median" -v kib="$peak" 'BEGIN {
            printf "%-8s %-7s %10.3f %12.1f %14.2f\n", side, mode, median, kib / 1024,
                   kib * 1024 / (side * side) }'
    done
done
