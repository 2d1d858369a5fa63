#!/usr/bin/env bash
# Started where there is no display, the program says so in one line of its own and ends with
# code 1, instead of Qt's abort whose text suggests reinstalling the program. A variable that is
# set but empty counts as unset. Needs no display: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM
# are taken away, then each case sets its own.
#   no_display.sh QUIVVEL
set -euo pipefail

quivvel=$(realpath "$1")
root=$(mktemp -d "${TMPDIR:-/tmp}/quivvel-no-display-XXXXXX")
trap 'rm -rf "$root"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# check NAME [VARIABLE=VALUE...]: the program in an empty folder with an empty HOME.
check() {
    local name=$1
    shift
    local dir="$root/$name" code=0
    mkdir -p "$dir/folder" "$dir/home"
    (
        cd "$dir/folder"
        exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$dir/home" "$@" \
            timeout 30 "$quivvel"
    ) >"$dir/out" 2>"$dir/err" || code=$?
    local err
    err=$(cat "$dir/err")
    echo "$name: exit code $code, standard error: $err"
    [ "$code" = 1 ] || fail "$name: exit code $code"
    [ ! -s "$dir/out" ] || fail "$name: standard output: $(cat "$dir/out")"
    [ "$(wc -l <"$dir/err")" = 1 ] || fail "$name: not one line"
    [[ $err == "quivvel: no display"* ]] || fail "$name: the line is not the program's own"
    # It says what is missing and what to do instead.
    [[ $err == *" DISPLAY "* && $err == *WAYLAND_DISPLAY* && $err == *quivvel-render* ]] ||
        fail "$name: the line names neither the variables nor quivvel-render"
    if grep -q 'Reinstalling the application\|qt\.qpa' "$dir/err"; then
        fail "$name: Qt's own failure"
    fi
    local written
    written=$(find "$dir/folder" "$dir/home" -mindepth 1)
    [ -z "$written" ] || fail "$name: files written: $written"
}

check unset
check "empty DISPLAY" DISPLAY=
check "empty WAYLAND_DISPLAY and DISPLAY" WAYLAND_DISPLAY= DISPLAY=
check "empty QT_QPA_PLATFORM" QT_QPA_PLATFORM=
echo "PASS"
