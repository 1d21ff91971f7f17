#!/usr/bin/env bash
# Fails on C++ code that clang-format would change and on shell scripts that shellcheck
# warns about. Only files git tracks are checked.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run -Werror "${sources[@]}"

mapfile -t scripts < <(git ls-files '*.sh' .ci/run data/mazegen-cli.bash-completion)
shellcheck "${scripts[@]}"
echo "style: ${#sources[@]} C++ files formatted, ${#scripts[@]} shell scripts clean"
