#!/usr/bin/env bash
# Times the whole mazegen-cli process on large mazes, text output to /dev/null, and
# prints a table: median wall time of 5 runs and the peak memory of the slowest run.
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

[ -x "$tool" ] || { echo "no $tool: build the project first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

printf '%-8s %-7s %10s %12s %14s\n' side mode "median s" "peak MiB" "bytes/cell"
for side in "${sides[@]}"; do
    for mode in last random; do
        times=()
        peak=0
        for ((run = 1; run <= runs; run++)); do
            stats=$( { /usr/bin/time -f '%e %M' "$tool" --length "$side" --width "$side" \
                --mode "$mode" --seed "$run" --format text >/dev/null; } 2>&1 | tail -n 1)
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
