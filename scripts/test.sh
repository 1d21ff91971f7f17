#!/usr/bin/env bash
# Installs what is missing, builds mazegen in build/ and runs every test. Needs no
# display: the tests of the real window start their own virtual one. Arguments are
# passed on to ctest (for example -R cli). MAZEGEN_BENCHMARKS=OFF leaves out the
# benchmarks and measuring tools, which CI has no use for.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DMAZEGEN_BENCHMARKS="${MAZEGEN_BENCHMARKS:-ON}"
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j2 "$@"
