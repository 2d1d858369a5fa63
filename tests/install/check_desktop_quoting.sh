#!/usr/bin/env bash
# The desktop entry written at install time must lead a menu to the installed program and the
# licence folder whatever characters the prefix holds: writes it for awkward prefixes (into a
# DESTDIR, nothing outside the temporary folder) and reads it back as a menu does.
# Usage: check_desktop_quoting.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop_entry.sh
source "$here/desktop_entry.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

prefixes=(
    /usr
    '/opt/with space'
    '/opt/quote"dollar$back`tick'
    '/opt/100%/percent'
    '/opt/semi;colon&amp|pipe<less>more'
    "/opt/tilde~hash#(paren)'apostrophe'*star?"
)

failures=0
fail() {
    echo "FAIL [$prefix]: $*" >&2
    failures=$((failures + 1))
}

for index in "${!prefixes[@]}"; do
    prefix=${prefixes[$index]}
    dest="$work/dest$index"
    if ! DESTDIR=$dest cmake \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQUIVVEL_DESKTOP_TEMPLATE="$source_dir/dist/quivvel.desktop.in" \
        -DQUIVVEL_DESKTOP_STAGE="$work/stage$index" \
        -DQUIVVEL_BINDIR=bin \
        -DQUIVVEL_SHAREDIR=share/quivvel \
        -DQUIVVEL_APPLICATIONSDIR=share/applications \
        -P "$source_dir/dist/install_desktop_entry.cmake" >"$work/log" 2>&1; then
        cat "$work/log" >&2
        fail "writing the entry failed"
        continue
    fi
    entry="$dest$prefix/share/applications/quivvel.desktop"
    if [ ! -f "$entry" ]; then
        fail "no entry at $entry"
        continue
    fi

    if ! desktop_exec_argv "$entry"; then
        fail "Exec cannot be read: $(grep '^Exec=' "$entry")"
    elif [ "${#EXEC_ARGV[@]}" -ne 1 ] || [ "${EXEC_ARGV[0]}" != "$prefix/bin/quivvel" ]; then
        fail "Exec reads as $(printf '[%s]' "${EXEC_ARGV[@]}"): $(grep '^Exec=' "$entry")"
    fi
    path=$(desktop_value Path "$entry")
    if [ "$path" != "$prefix/share/quivvel" ]; then
        fail "Path reads as [$path]: $(grep '^Path=' "$entry")"
    fi
    if [ "$(desktop_value Icon "$entry")" != quivvel ]; then
        fail "Icon is not quivvel"
    fi

    # Hints (such as two main categories) are advice; errors and warnings fail.
    report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
    if grep -E ': (error|warning):' <<<"$report" >&2; then
        fail "desktop-file-validate complains"
    fi
done

echo "${#prefixes[@]} prefixes checked, $failures failures"
[ "$failures" -eq 0 ]
