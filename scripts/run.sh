#!/usr/bin/env bash
# Installs what is missing, builds mazegen in build/ (Release) and starts the window.
# Arguments are passed on to Qt (for example -platform offscreen).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build"

exec "$root/build/bin/mazegen" "$@"
