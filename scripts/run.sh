#!/usr/bin/env bash
# Installs what is missing, builds the two programs (mazegen and mazegen-cli, not the
# tests) in build/ (Release) and starts the window. Arguments are passed on to mazegen
# (for example -platform offscreen).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$root/build" --target mazegen mazegen-cli

exec "$root/build/bin/mazegen" "$@"
