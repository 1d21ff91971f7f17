#!/usr/bin/env bash
# Runs every libFuzzer target of fuzz/: first over its whole seed corpus once
# (fuzz/corpus/<target>/), then for FUZZ_SECONDS (default 60) of fuzzing.
# Usage: fuzz.sh [BUILD]
#   BUILD: a tree that has the targets, such as CI's sanitized clang tree (build-asan);
#   without it they are built alone with clang in build-fuzz/.
# Per target, fuzz/<target>.dict is its dictionary and fuzz/<target>.options holds more
# libFuzzer options, one a line. Inputs the fuzzer finds go to BUILD/corpus/<target>/,
# never into the repository. A failing input fails the script and is kept as
# BUILD/<target>-crash-*; run the target on it to see the failure again.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build=${1:-}

if [[ -z $build ]]; then
    build="$root/build-fuzz"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DMAZEGEN_FUZZ=ON
    cmake --build "$build"
fi
build=$(cd "$build" && pwd)

# AddressSanitizer keeps freed memory aside, 256 MiB by default, which would count against
# the memory limits of the readers' targets: their own memory is what is limited there.
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:quarantine_size_mb=16
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
shopt -s nullglob
fuzzers=("$build"/bin/*_fuzzer)
((${#fuzzers[@]} > 0)) || {
    echo "no fuzz targets in $build/bin" >&2
    exit 1
}
for fuzzer in "${fuzzers[@]}"; do
    target=$(basename "$fuzzer" _fuzzer)
    found="$build/corpus/$target"
    seeds="$root/fuzz/corpus/$target"
    mkdir -p "$found" "$seeds"
    options=(-timeout=10 -artifact_prefix="$build/$target-")
    [[ -f "$root/fuzz/$target.dict" ]] && options+=(-dict="$root/fuzz/$target.dict")
    if [[ -f "$root/fuzz/$target.options" ]]; then
        mapfile -t extra < <(grep -v '^#' "$root/fuzz/$target.options")
        options+=("${extra[@]}")
    fi
    echo "replaying the corpus of $target"
    "$fuzzer" "${options[@]}" -runs=0 "$seeds"
    echo "fuzzing $target for $seconds s"
    "$fuzzer" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 "$found" "$seeds"
done
