# Shared parts of the end-to-end scenarios: a virtual display with a window manager, the
# program started in an empty folder with an empty home, waiting by polling, and holding keys
# the way a person does. Sourced by the scenario scripts; everything is removed on exit.

set -euo pipefail

# A missing tool fails the scenario by name; a scenario left out would pass unseen.
# shellcheck source=../support/require_tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/require_tools.sh"
require_tools "xvfb, openbox, xdotool, x11-utils, wmctrl, imagemagick" \
    Xvfb openbox xdotool xprop xwininfo wmctrl import compare || exit 1

E2E_PIDS=()
# Every folder a scenario makes lives in here.
E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/quivvel-e2e-XXXXXX")

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${E2E_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ -z "${E2E_KEEP:-}" ] && [ ! -e "$E2E_ROOT/failed" ]; then
        rm -rf "$E2E_ROOT"
    else
        echo "kept: $E2E_ROOT"
    fi
}
trap e2e_cleanup EXIT
# A command that fails outside the checks still says where.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

# Generous: these only run out when something is wrong, and a loaded machine can be slow.
E2E_TIMEOUT=${E2E_TIMEOUT:-30}

# Stops the scenario, keeping its folders and a screenshot of the display for a look.
fail() {
    echo "FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ]; then
        import -window root "$E2E_ROOT/failure.png" 2>/dev/null || true
    fi
    # A marker rather than a variable: fail may run in a command substitution's subshell.
    touch "$E2E_ROOT/failed"
    exit 1
}

step() {
    echo "--- $*"
}

# new_dir NAME: makes a fresh folder and prints its path; an existing one is an error.
new_dir() {
    mkdir "$E2E_ROOT/$1" || fail "folder $1 exists already"
    echo "$E2E_ROOT/$1"
}

# poll SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds; fails after SECONDS.
poll() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            return 1
        fi
        sleep 0.1
    done
}

# A display of its own and openbox with a home of its own, so that nothing of the window
# manager lands in the program's home. The display number is drawn at random: a number just
# given up by another scenario's server can still be torn down under a new one.
start_desktop() {
    local number tries wm_home
    for tries in $(seq 20); do
        number=$((100 + RANDOM % 800))
        if [ ! -e "/tmp/.X$number-lock" ] && start_display "$number"; then
            break
        fi
        number=""
    done
    [ -n "$number" ] || fail "Xvfb did not start"
    export DISPLAY=":$number"
    wm_home=$(new_dir wm-home)
    HOME="$wm_home" openbox --sm-disable >"$E2E_ROOT/openbox.log" 2>&1 &
    E2E_PIDS+=($!)
    # The property names openbox's own window once it has taken over the display.
    poll "$E2E_TIMEOUT" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        fail "openbox did not start: $(cat "$E2E_ROOT/openbox.log")"
    settle_keyboard
}

current_desktop() {
    xprop -root _NET_CURRENT_DESKTOP | sed -n 's/.* = //p'
}

on_desktop() {
    [ "$(current_desktop)" = "$1" ]
}

# The display's first synthetic key switches its core keyboard over to the XTEST device, which
# the server announces as a new keyboard mapping. Openbox answers by dropping and taking again
# every key binding, and a key arriving meanwhile goes to the focused window instead: the
# program gets a bare Alt+F4 and nobody closes it. So that first key comes here, before any
# program runs: openbox's Super+F2 (to the second desktop), pressed until openbox acts on it,
# which shows its bindings are live again; then Super+F1 back to the first.
settle_keyboard() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until on_desktop 1; do
        [ "$SECONDS" -lt "$deadline" ] || fail "openbox did not act on Super+F2"
        hold_chord super F2
        # Pressed again if it was lost; it names its desktop, so twice is no harm.
        poll 2 on_desktop 1 || true
    done
    hold_chord super F1
    poll "$E2E_TIMEOUT" on_desktop 0 || fail "openbox did not act on Super+F1"
}

# display_ready NUMBER PID: the server on :NUMBER is up and is ours (it holds the lock).
display_ready() {
    [ "$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null)" = "$2" ] && DISPLAY=":$1" xprop -root >/dev/null 2>&1
}

display_ready_or_gone() {
    display_ready "$1" "$2" || ! kill -0 "$2" 2>/dev/null
}

# start_display NUMBER: Xvfb on :NUMBER; false when it does not come up.
start_display() {
    # No auto-repeat within a minute: on a loaded machine a key may stay down longer than
    # meant, and a repeated press is a new key event to the program (a second Enter).
    # No reset either: by default the server resets when its last client leaves, as the
    # readiness check's xprop does, and drops a connection (openbox's) that comes meanwhile.
    Xvfb ":$1" -screen 0 1280x1024x24 -nolisten tcp -ardelay 60000 -noreset >/dev/null 2>&1 &
    local pid=$!
    poll "$E2E_TIMEOUT" display_ready_or_gone "$1" "$pid" || true
    if display_ready "$1" "$pid"; then
        E2E_PIDS+=("$pid")
        return 0
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 1
}

# start_program BINARY FOLDER HOME: the program in FOLDER as its working directory, with an
# empty HOME and no configuration folders of the caller's. Each start gets a runtime folder of
# its own (private, as Qt wants it), never one an earlier start left behind.
start_program() {
    local binary folder=$2 home=$3 runtime
    binary=$(realpath "$1")
    runtime=$(mktemp -d "$E2E_ROOT/runtime-XXXXXX")
    (
        cd "$folder"
        exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
            -u QT_QPA_PLATFORM -u XDG_CONFIG_DIRS \
            HOME="$home" XDG_RUNTIME_DIR="$runtime" LC_ALL=C.UTF-8 "$binary"
    ) >"$E2E_LOG" 2>&1 &
    PROGRAM_PID=$!
    E2E_PIDS+=("$PROGRAM_PID")
}

# Ends the program started last, whatever state it is in.
stop_program() {
    kill "$PROGRAM_PID" 2>/dev/null || true
    wait "$PROGRAM_PID" 2>/dev/null || true
}

# The program's visible windows whose title is exactly NAME, one id a line. xdotool's own
# name search ignores case and misses a popup menu (titled "quivvel"), so list the program's
# windows and compare the titles here.
visible_windows() {
    local id found=1
    for id in $(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '' 2>/dev/null); do
        if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then
            echo "$id"
            found=0
        fi
    done
    return $found
}

window_or_end() {
    visible_windows "$1" || program_ended
}

# Fails with the program's output when it has ended.
expect_running() {
    if program_ended; then
        fail "the program ended early; its output: $(cat "$E2E_LOG")"
    fi
}

# wait_window NAME [SECONDS]: prints the id of the program's one visible window named NAME.
wait_window() {
    local name=$1 seconds=${2:-$E2E_TIMEOUT}
    poll "$seconds" window_or_end "$name" || fail "no visible window \"$name\""
    expect_running
    local ids
    ids=$(visible_windows "$name") || fail "window \"$name\" went away"
    echo "${ids%%$'\n'*}"
}

# other_window NAME ID: a visible window named NAME other than ID.
other_window() {
    local id
    for id in $(visible_windows "$1" || true); do
        if [ "$id" != "$2" ]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

window_size() {
    xwininfo -id "$1" | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w "x" h }'
}

# The visible window named NAME whose client area is SIZE (e.g. 640x480).
window_of_size() {
    local id
    for id in $(visible_windows "$1"); do
        if [ "$(window_size "$id")" = "$2" ]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

is_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

# try_activate ID: activates the window; false when it could not be made active (it may have
# been hidden meanwhile).
try_activate() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    poll "$E2E_TIMEOUT" active_or_hidden "$1"
    is_active "$1"
}

is_visible() {
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable
}

is_hidden() {
    ! is_visible "$1"
}

active_or_hidden() {
    is_active "$1" || is_hidden "$1"
}

activate() {
    try_activate "$1" || fail "window $1 not active"
}

# open_menu WINDOW LETTER: Alt+LETTER on the window, then waits for the popup menu.
open_menu() {
    activate "$1"
    hold_chord alt "$2"
    poll "$E2E_TIMEOUT" visible_windows quivvel || fail "menu Alt+$2 did not open"
}

# Held for about 0.2 s: a bare `xdotool key` releases after a few milliseconds, before a
# window change the press causes has finished, so the release would land elsewhere.
hold_key() {
    xdotool keydown "$1"
    sleep 0.2
    xdotool keyup "$1"
}

# hold_chord MODIFIER KEY, e.g. hold_chord alt f
hold_chord() {
    xdotool keydown "$1"
    xdotool keydown "$2"
    sleep 0.2
    xdotool keyup "$2"
    xdotool keyup "$1"
}

# Pixels of the window's screenshot that differ from the reference image.
screen_difference() {
    local id=$1 reference=$2 shot=$3
    import -window "$id" "$shot" 2>/dev/null || return 1
    compare -metric AE "$shot" "$reference" null: 2>&1 || true
}

screen_matches() {
    [ "$(screen_difference "$@")" = "0" ]
}

# True once the program has ended (a child that ended stays a zombie until waited for).
program_ended() {
    local state
    state=$(ps -o stat= -p "$PROGRAM_PID" 2>/dev/null) || return 0
    [[ $state == Z* ]]
}

# wait_exit SECONDS: waits for the program to end and prints its exit code.
wait_exit() {
    poll "$1" program_ended || fail "the program did not end"
    local code=0
    wait "$PROGRAM_PID" || code=$?
    echo "$code"
}

# Files in FOLDER other than those named, one a line.
stray_files() {
    local folder=$1
    shift
    local args=() name
    for name in "$@"; do
        args+=(! -path "$folder/$name")
    done
    find "$folder" -mindepth 1 "${args[@]}"
}
