#!/usr/bin/env bash
# Installs the build into a temporary prefix (or takes an entry already installed) and starts
# the installed program as a desktop menu does: from the entry's Exec, in the entry's Path,
# here on a virtual display with openbox and an empty HOME. The program reads gnushort.txt from
# its working directory, so started this way it must come up without the licence error box;
# Alt+F4 then ends it with code 0.
#
# The error box is captioned "Quivvel" like the main window, and the splash timer hands over to
# the main window even while the box is open, so seeing the main window proves nothing. The
# check: once the main window (a normal window) is up, and a moment longer, the program's only
# visible top-level window is that one. A control run from a folder without the licence must
# show a dialog-type window "Quivvel" beside it, so the check is known to see the box.
# Usage: start_from_menu.sh BUILD_DIR SCREENSHOT_DIR
#        start_from_menu.sh --entry INSTALLED_DESKTOP_FILE SCREENSHOT_DIR   (no install step)
set -euo pipefail

if [ "$1" = --entry ]; then
    build='' entry=$2 shots=$3
else
    build=$1 shots=$2
fi
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop_entry.sh
source "$here/desktop_entry.sh"
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"

if [ -n "$build" ]; then
    prefix="$E2E_ROOT/menu prefix"
    cmake --install "$build" --prefix "$prefix" >"$E2E_ROOT/install.log" 2>&1 ||
        { cat "$E2E_ROOT/install.log" >&2; fail "cmake --install"; }
    entry="$prefix/share/applications/quivvel.desktop"
fi
desktop_exec_argv "$entry" || fail "Exec of $entry cannot be read"
[ "${#EXEC_ARGV[@]}" -eq 1 ] || fail "Exec should name the program alone: ${EXEC_ARGV[*]}"
menu_dir=$(desktop_value Path "$entry") || fail "no Path in $entry"
echo "Exec: ${EXEC_ARGV[0]}"
echo "Path: $menu_dir"

home=$(new_dir home)
elsewhere=$(new_dir elsewhere)
E2E_LOG=$(new_dir log)/quivvel.log
start_desktop

window_type() {
    xprop -id "$1" _NET_WM_WINDOW_TYPE | sed -n 's/.*= _NET_WM_WINDOW_TYPE_\([A-Z_]*\).*/\1/p'
}

# The program's visible top-level windows, one "id type title" a line.
typed_windows() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '' 2>/dev/null); do
        echo "$id $(window_type "$id") $(xdotool getwindowname "$id")"
    done
}

# The splash is titled "Quivvel" too, as the desktop shows it; the main window is the one of
# its size (the client area and the menu bar).
main_window_shown() {
    window_of_size Quivvel 218x306
}

# look NAME: waits for the main window, then a moment longer, and lists the visible windows.
look() {
    poll "$E2E_TIMEOUT" main_window_shown ||
        { typed_windows >&2; fail "$1: no main window \"Quivvel\""; }
    sleep 1
    typed_windows >"$E2E_ROOT/$1.windows"
    echo "--- $1: visible windows"
    cat "$E2E_ROOT/$1.windows"
    import -window root "$shots/$1.png" 2>/dev/null || echo "no screenshot of $1"
}

mkdir -p "$shots"

step "control: started from a folder without gnushort.txt"
start_program "${EXEC_ARGV[0]}" "$elsewhere" "$home"
look control
grep -qE '^[0-9]+ DIALOG Quivvel$' "$E2E_ROOT/control.windows" ||
    fail "control: no licence error box seen; the check below could not see one either"
expect_running
stop_program

step "started from the menu entry"
start_program "${EXEC_ARGV[0]}" "$menu_dir" "$home"
look menu
[ "$(wc -l <"$E2E_ROOT/menu.windows")" -eq 1 ] ||
    fail "windows beside the main window (a licence error box?); see $shots/menu.png"
main=$(cut -d ' ' -f 1 "$E2E_ROOT/menu.windows")

# Alt+F4 held as a person holds it, on the active main window; openbox turns it into a close.
activate "$main"
hold_chord alt F4
code=$(wait_exit "$E2E_TIMEOUT")
[ "$code" -eq 0 ] || fail "exit code $code after Alt+F4; output: $(cat "$E2E_LOG")"
[ -z "$(ls -A "$home")" ] || fail "files left in HOME: $(ls -A "$home")"
echo "PASS: started from the menu entry without a licence error, ended with code 0"
