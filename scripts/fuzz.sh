#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs each for
# FUZZ_SECONDS (default 60) on its seed corpus, fuzz/corpus/<target>/. Inputs the fuzzer
# finds go to build-fuzz/corpus/<target>/, never into the repository. A failing input
# fails the script and is kept as build-fuzz/<target>-crash-*; run the target on it to
# see the failure again: build-fuzz/bin/<target>_fuzzer build-fuzz/<target>-crash-...
# The readers of --like run under limits that a reader taking memory or time out of
# proportion to its file (a chunk that claims 2 GiB, a quadratic scan) fails at once.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DMAZEGEN_FUZZ=ON
cmake --build "$build"

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in settings command_line png_metadata pdf_metadata svg_metadata; do
    found="$build/corpus/$target"
    mkdir -p "$found"
    environment=()
    options=(-max_total_time="$seconds" -print_final_stats=1
        -artifact_prefix="$build/$target-")
    case $target in
        settings) options+=(-max_len=128 -timeout=10) ;;
        command_line) options+=(-max_len=256 -timeout=10 -dict="$root/fuzz/command_line.dict") ;;
        *_metadata)
            # AddressSanitizer keeps freed memory aside, 256 MiB by default, which would
            # count against the limit: the reader's own memory is what is limited here.
            environment=(ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=16")
            options+=(-max_len=4096 -rss_limit_mb=256 -malloc_limit_mb=64 -timeout=5
                -dict="$root/fuzz/$target.dict") ;;
    esac
    echo "fuzzing $target for $seconds s"
    env "${environment[@]}" "$build/bin/${target}_fuzzer" "${options[@]}" "$found" \
        "$root/fuzz/corpus/$target"
done
