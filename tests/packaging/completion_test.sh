#!/usr/bin/env bash
# The bash completion of mazegen-cli, driven as bash drives it: every option of --help
# is offered, and every value offered for an option with fixed values is one the tool
# takes.
# Usage: completion_test.sh COMPLETION_SCRIPT MAZEGEN_CLI
set -euo pipefail

script=$1
tool=$2
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
source "$script"
PATH="$(dirname "$tool"):$PATH"
# shellcheck disable=SC2317  # called by the completion function
compopt() { :; }  # only meaningful inside a real completion

# complete LINE: what completing the last word of LINE offers, one word a line.
complete() {
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    read -r -a COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _mazegen_cli mazegen-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}"
}

offered=$(complete "mazegen-cli --" | sed 's/=$//' | sort -u)
documented=$("$tool" --help | grep -E '^ {2,6}-' | grep -oE -- '--[a-z-]+' | sort -u)
[[ $offered == "$documented" ]] ||
    fail "offered options differ from --help: $(diff <(echo "$offered") <(echo "$documented") | tr '\n' ' ')"

[[ $(complete "mazegen-cli --mo") == "--mode=" ]] || fail "--mo does not complete to --mode="
[[ $(complete "mazegen-cli --direction l") == "left" ]] || fail "--direction l is not left"

for option in --mode --direction --format --openings --page; do
    values=$(complete "mazegen-cli $option ")
    [[ -n $values ]] || fail "nothing offered for $option"
    for value in $values; do
        "$tool" --length 5 --width 5 --seed 1 "$option" "$value" --output /dev/null ||
            fail "$option $value, which the completion offers, is refused"
    done
done
[[ -z $(complete "mazegen-cli --seed ") ]] || fail "something offered for a seed"

((failures == 0)) && echo PASS
exit $((failures > 0))
