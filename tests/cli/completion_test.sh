#!/usr/bin/env bash
# The shell completions of quivvel-render, asked of each shell as a user's Tab key would: bash
# through the function the script registers, zsh through its completion system in a pseudo
# terminal, fish through `complete -C`. Usage: completion_test.sh COMPLETIONS_DIR
set -u
completions=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for shell in bash zsh fish; do
    command -v "$shell" >/dev/null || fail "$shell is not installed (scripts/install-deps.sh test)"
done
[ "$failures" -eq 0 ] || exit 1

# Files for the completions by extension, in either case, and a folder.
touch picture.png SHOUT.PNG counts.npy notes.txt saved.svg
mkdir folder

matches_bash() {
    bash --norc --noprofile -c '
        source "$1/quivvel-render" || exit 1
        read -ra COMP_WORDS <<<"$2"
        [[ $2 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _quivvel_render
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completions" "$1"
}

matches_zsh() {
    zsh -f "$here/zsh_matches.zsh" "$completions" "$work/zsh-out" "$1"
}

matches_fish() {
    fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$completions/quivvel-render.fish" \
        "$1" | cut -f1
}

# LINE | matches that must be offered | matches that must not
cases=(
    "quivvel-render --traj|--trajectories|--type"
    "quivvel-render --po|--points --points-pixels --points-from-transient-end|--plane"
    "quivvel-render --plane |x-y z-y x-z|dots"
    "quivvel-render --type d|dots density|line"
    "quivvel-render --tone |log linear|x-y"
    "quivvel-render --depth |8 16|"
    "quivvel-render --gradient v|viridis|magma"
    "quivvel-render -o |picture.png SHOUT.PNG saved.svg|counts.npy notes.txt"
    "quivvel-render --counts |counts.npy|picture.png notes.txt"
    "quivvel-render --from |picture.png saved.svg|counts.npy notes.txt"
)

for shell in bash zsh fish; do
    for case in "${cases[@]}"; do
        IFS='|' read -r line wanted unwanted <<<"$case"
        if ! got=$("matches_$shell" "$line"); then
            fail "$shell: no answer for '$line'"
            continue
        fi
        got=$(sed 's|/$||' <<<"$got")
        for word in $wanted folder; do
            # A folder is offered only where files are.
            [ "$word" = folder ] && [[ $line != *" -o "* && $line != *"--counts "* &&
                $line != *"--from "* ]] && continue
            grep -qxF -- "$word" <<<"$got" || fail "$shell: '$line' does not offer '$word' (got: $(echo $got))"
        done
        for word in $unwanted; do
            if grep -qxF -- "$word" <<<"$got"; then
                fail "$shell: '$line' offers '$word'"
            fi
        done
    done
done

[ "$failures" -eq 0 ] && echo "completions: bash, zsh and fish complete as expected"
[ "$failures" -eq 0 ]
