#!/usr/bin/env bash
# The splash window as the desktop sees it. Borderless, it never shows its caption, so the
# taskbar and the window switcher name it by the program's title, "Quivvel", and by no other
# name; it stays a window they list and may close. Enter on it hands over to the main window
# (whose field then renders on the key's release); a close on it (Alt+F4, or the Close a
# taskbar sends) ends the program with code 0 before the main window has shown.
#   splash_title.sh QUIVVEL GNUSHORT.TXT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
source "$here/splash_window.sh"

quivvel=$1
licence=$2
folder=$(new_dir folder)
home=$(new_dir home)
cp "$licence" "$folder/gnushort.txt"
logs=$(new_dir logs)
start_desktop

prop() {
    xprop -id "$1" "$2" 2>/dev/null | sed -n 's/^[^=]*= //p'
}

start() {
    E2E_LOG="$logs/$1.log"
    start_program "$quivvel" "$folder" "$home"
}

# Sets SPLASH to the splash window's id once it shows, or to nothing when the main window came
# first.
catch_splash() {
    poll "$E2E_TIMEOUT" splash_or_main || fail "neither the splash nor the main window shown"
    SPLASH=$(splash_window) || SPLASH=""
}

# Activates the splash window and makes sure the keyboard is its own; false when the timer
# hid it meanwhile.
focus_splash() {
    try_activate "$1" || return 1
    if [ "$(xdotool getwindowfocus 2>/dev/null)" != "$1" ]; then
        is_visible "$1" || return 1
        fail "the splash window is active but has no keyboard focus"
    fi
}

# Every scenario races the splash timer, which hands over 1.5 s after start-up. A run the timer
# won says nothing either way: its scenario sets RACE_LOST and is run again.
race() {
    for _ in 1 2 3 4 5; do
        RACE_LOST=""
        "$@"
        [ -n "$RACE_LOST" ] || return 0
        step "the timer handed over first; again"
        stop_program
    done
    fail "$1: in every run the timer handed over before the splash window took the key"
}

names() {
    step "the names the desktop shows for the splash window"
    start names
    catch_splash
    local splash=$SPLASH
    [ -n "$splash" ] || { RACE_LOST=1; return; }
    # Read while it is up: the window manager takes its own properties away from a hidden one.
    local size net_name wm_name visible state protocols actions
    size=$(window_size "$splash")
    net_name=$(prop "$splash" _NET_WM_NAME)
    wm_name=$(prop "$splash" WM_NAME)
    visible=$(prop "$splash" _NET_WM_VISIBLE_NAME)
    state=$(prop "$splash" _NET_WM_STATE)
    protocols=$(xprop -id "$splash" WM_PROTOCOLS)
    actions=$(prop "$splash" _NET_WM_ALLOWED_ACTIONS)
    is_visible "$splash" || { RACE_LOST=1; return; }
    echo "_NET_WM_NAME $net_name, WM_NAME $wm_name, _NET_WM_VISIBLE_NAME $visible," \
        "_NET_WM_STATE '$state'"
    [ "$size" = 300x200 ] || fail "the splash window is $size"
    [ "$net_name" = '"Quivvel"' ] || fail "_NET_WM_NAME is $net_name"
    [ "$wm_name" = '"Quivvel"' ] || fail "WM_NAME is $wm_name"
    [ "$visible" = '"Quivvel"' ] || fail "the window manager shows it as $visible"
    [[ $state != *SKIP_TASKBAR* && $state != *SKIP_PAGER* ]] ||
        fail "left out of the taskbar or pager: $state"
    [[ $protocols == *WM_DELETE_WINDOW* ]] || fail "no close from the desktop: $protocols"
    [[ $actions == *_NET_WM_ACTION_CLOSE* ]] || fail "the window manager offers no Close: $actions"
    local id
    for id in $(xdotool search --all --pid "$PROGRAM_PID" --name '' 2>/dev/null); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" != frmSplash ] ||
            fail "window $id is named frmSplash"
    done
    stop_program
}

enter() {
    step "Enter on the splash window hands over, and its release renders"
    start enter
    catch_splash
    local splash=$SPLASH
    [ -n "$splash" ] || { RACE_LOST=1; return; }
    # What reaches the splash window, in order: keys, and its unmapping when it hides.
    stdbuf -oL xev -id "$splash" -event keyboard -event structure >"$logs/enter.xev" 2>&1 &
    local xev=$!
    E2E_PIDS+=("$xev")
    sleep 0.2
    focus_splash "$splash" || { RACE_LOST=1; return; }
    hold_key Return
    poll "$E2E_TIMEOUT" is_hidden "$splash" || fail "the splash window stays after Enter"
    poll "$E2E_TIMEOUT" window_of_size Quivvel 218x306 || fail "no main window after Enter"
    kill "$xev"
    local order
    order=$(awk '/^KeyPress/ { press = 1 } /^KeyRelease/ { press = 0 }
                 press && /keysym 0xff0d, Return/ { print "Enter"; press = 0 }
                 /^UnmapNotify/ { print "unmapped" }' "$logs/enter.xev" | head -2 | xargs)
    case "$order" in
    "Enter unmapped") ;;
    unmapped*)
        RACE_LOST=1
        return
        ;;
    *) fail "the splash window got no Enter (events: $order)" ;;
    esac
    poll "$E2E_TIMEOUT" window_of_size Quivvel 640x480 || fail "no picture after Enter"
    stop_program
}

close() {
    step "Alt+F4 on the splash window ends the program"
    # Every window the window manager takes on, from before the start.
    local clients="$logs/clients-$RANDOM.log"
    xprop -root -spy _NET_CLIENT_LIST >"$clients" 2>&1 &
    local spy=$!
    E2E_PIDS+=("$spy")
    start close
    catch_splash
    local splash=$SPLASH
    [ -n "$splash" ] || { RACE_LOST=1; kill "$spy"; return; }
    focus_splash "$splash" || { RACE_LOST=1; kill "$spy"; return; }
    hold_chord alt F4
    local code
    code=$(wait_exit "$E2E_TIMEOUT")
    kill "$spy"
    [ "$code" = 0 ] || fail "exit code $code after Alt+F4; output: $(cat "$E2E_LOG")"
    # Had the main window shown, the close could have been its own.
    if grep -o '0x[0-9a-f]*' "$clients" | grep -vqx "$(printf '0x%x' "$splash")"; then
        RACE_LOST=1
    fi
}

race names
race enter
race close
[ -z "$(stray_files "$home")" ] || fail "files in HOME: $(stray_files "$home")"
echo "PASS"
