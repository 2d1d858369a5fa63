#!/usr/bin/env bash
# The desktop entries written at install time must lead a menu to the installed programs (and
# Quivvel's to its licence folder) whatever characters the prefix holds: writes it for awkward prefixes (into a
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

# check_entry INDEX PROGRAM [SHAREDIR]: writes PROGRAM's entry for the prefix and reads it
# back; with SHAREDIR, the entry starts the program there (Path=).
check_entry() {
    local index=$1 program=$2 sharedir=${3:-} dest="$work/dest$1-$2" entry path report
    local -a share_option=()
    if [ -n "$sharedir" ]; then
        share_option=(-DQUIVVEL_SHAREDIR="$sharedir")
    fi
    if ! DESTDIR=$dest cmake \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQUIVVEL_ENTRY_PROGRAM="$program" \
        -DQUIVVEL_ENTRY_TEMPLATE="$source_dir/dist/$program.desktop.in" \
        -DQUIVVEL_ENTRY_STAGE="$work/stage$index-$program" \
        -DQUIVVEL_BINDIR=bin \
        "${share_option[@]}" \
        -DQUIVVEL_APPLICATIONSDIR=share/applications \
        -P "$source_dir/dist/install_desktop_entry.cmake" >"$work/log" 2>&1; then
        cat "$work/log" >&2
        fail "$program: writing the entry failed"
        return
    fi
    entry="$dest$prefix/share/applications/$program.desktop"
    if [ ! -f "$entry" ]; then
        fail "$program: no entry at $entry"
        return
    fi

    if ! desktop_exec_argv "$entry"; then
        fail "$program: Exec cannot be read: $(grep '^Exec=' "$entry")"
    elif [ "${#EXEC_ARGV[@]}" -ne 1 ] || [ "${EXEC_ARGV[0]}" != "$prefix/bin/$program" ]; then
        fail "$program: Exec reads as $(printf '[%s]' "${EXEC_ARGV[@]}"): $(grep '^Exec=' "$entry")"
    fi
    if [ -n "$sharedir" ]; then
        path=$(desktop_value Path "$entry" || true)
        if [ "$path" != "$prefix/$sharedir" ]; then
            fail "$program: Path reads as [$path]: $(grep '^Path=' "$entry")"
        fi
    elif grep -q '^Path=' "$entry"; then
        fail "$program: a Path= line it was not given: $(grep '^Path=' "$entry")"
    fi
    if [ "$(desktop_value Icon "$entry")" != "$program" ]; then
        fail "$program: Icon is not $program"
    fi

    # Hints (such as two main categories) are advice; errors and warnings fail.
    report=$(desktop-file-validate "$entry" 2>&1) || fail "$program: desktop-file-validate: $report"
    if grep -E ': (error|warning):' <<<"$report" >&2; then
        fail "$program: desktop-file-validate complains"
    fi
}

for index in "${!prefixes[@]}"; do
    prefix=${prefixes[$index]}
    check_entry "$index" quivvel share/quivvel
    check_entry "$index" quivvel-explorer
done

echo "${#prefixes[@]} prefixes checked, $failures failures"
[ "$failures" -eq 0 ]
