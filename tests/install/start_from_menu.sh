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

for tool in Xvfb openbox xdotool xprop import; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ ! -s "$work/program.log" ] || { echo "--- program output" >&2; cat "$work/program.log" >&2; }
    exit 1
}

# poll SECONDS COMMAND...: retries COMMAND every 0.1 s until it succeeds.
poll() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

if [ -n "$build" ]; then
    prefix="$work/menu prefix"
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log" >&2; fail "cmake --install"; }
    entry="$prefix/share/applications/quivvel.desktop"
fi
desktop_exec_argv "$entry" || fail "Exec of $entry cannot be read"
[ "${#EXEC_ARGV[@]}" -eq 1 ] || fail "Exec should name the program alone: ${EXEC_ARGV[*]}"
menu_dir=$(desktop_value Path "$entry") || fail "no Path in $entry"
echo "Exec: ${EXEC_ARGV[0]}"
echo "Path: $menu_dir"

# A display of its own and openbox, with homes of their own.
mkdir "$work/display" "$work/wm-home" "$work/home" "$work/runtime" "$work/elsewhere"
chmod 700 "$work/runtime"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display/number" 2>/dev/null &
pids+=($!)
poll 20 test -s "$work/display/number" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display/number")"
HOME="$work/wm-home" openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
poll 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    fail "openbox did not start"

# start FOLDER: the installed program with FOLDER as working directory, as a menu starts it,
# with an empty HOME and none of the caller's configuration folders.
start() {
    (
        cd "$1"
        exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
            -u XDG_CONFIG_DIRS -u QT_QPA_PLATFORM \
            HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" "${EXEC_ARGV[@]}"
    ) >"$work/program.log" 2>&1 &
    program=$!
    pids+=("$program")
}

window_type() {
    xprop -id "$1" _NET_WM_WINDOW_TYPE | sed -n 's/.*= _NET_WM_WINDOW_TYPE_\([A-Z_]*\).*/\1/p'
}

# The program's visible top-level windows, one "id type title" a line.
visible_windows() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$program" --name '' 2>/dev/null); do
        echo "$id $(window_type "$id") $(xdotool getwindowname "$id")"
    done
}

main_window_shown() {
    visible_windows | grep -E '^[0-9]+ NORMAL Quivvel$'
}

# look NAME: waits for the main window, then a moment longer, and lists the visible windows.
look() {
    poll 30 main_window_shown || { visible_windows >&2; fail "$1: no main window \"Quivvel\""; }
    sleep 1
    visible_windows >"$work/$1.windows"
    echo "--- $1: visible windows"
    cat "$work/$1.windows"
    import -window root "$shots/$1.png" 2>/dev/null || echo "no screenshot of $1"
}

mkdir -p "$shots"

echo "--- control: started from a folder without gnushort.txt"
start "$work/elsewhere"
look control
grep -qE '^[0-9]+ DIALOG Quivvel$' "$work/control.windows" ||
    fail "control: no licence error box seen; the check below could not see one either"
kill "$program"
wait "$program" 2>/dev/null || true

echo "--- started from the menu entry"
start "$menu_dir"
look menu
[ "$(wc -l <"$work/menu.windows")" -eq 1 ] ||
    fail "windows beside the main window (a licence error box?); see $shots/menu.png"
main=$(cut -d ' ' -f 1 "$work/menu.windows")

# Alt+F4 held as a person holds it, on the active main window; openbox turns it into a close.
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
poll 10 sh -c "[ \"\$(xdotool getactivewindow)\" = $main ]" || fail "main window not active"
xdotool keydown alt keydown F4
sleep 0.2
xdotool keyup F4 keyup alt
ended() {
    local state
    state=$(ps -o stat= -p "$program") || return 0
    [[ $state == Z* ]]
}
poll 20 ended || fail "the program did not end after Alt+F4"
code=0
wait "$program" || code=$?
[ "$code" -eq 0 ] || fail "exit code $code after Alt+F4"
[ -z "$(ls -A "$work/home")" ] || fail "files left in HOME: $(ls -A "$work/home")"
echo "PASS: started from the menu entry without a licence error, ended with code 0"
