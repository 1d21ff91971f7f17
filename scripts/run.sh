#!/usr/bin/env bash
# Installs what is missing, builds mazegen in build/ (Release) and starts the window.
# Arguments are passed on to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build"

if [[ -x "$root/build/bin/mazegen" ]]; then
    exec "$root/build/bin/mazegen" "$@"
fi
# Until the window is part of the build, show a maze from the command-line tool.
echo "The window is not built yet; here is a maze from mazegen-cli instead:" >&2
exec "$root/build/bin/mazegen-cli" "$@"
