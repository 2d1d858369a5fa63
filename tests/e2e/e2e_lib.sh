# Shared parts of the end-to-end scenarios: a virtual display with a window manager, the
# program started in an empty folder with an empty home, waiting by polling, and holding keys
# the way a person does. Sourced by the scenario scripts; everything is removed on exit.

set -euo pipefail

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
    if [ -z "${E2E_KEEP:-}" ]; then
        rm -rf "$E2E_ROOT"
    else
        echo "kept: $E2E_ROOT"
    fi
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

step() {
    echo "--- $*"
}

# new_dir NAME: makes a fresh folder and prints its path.
new_dir() {
    mkdir "$E2E_ROOT/$1"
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

# A display of its own (Xvfb picks a free number) and openbox with a home of its own, so that
# nothing of the window manager lands in the program's home.
start_desktop() {
    local fd_file wm_home
    fd_file=$(new_dir display)/number
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" 2>/dev/null &
    E2E_PIDS+=($!)
    poll 20 test -s "$fd_file" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$fd_file")"
    wm_home=$(new_dir wm-home)
    HOME="$wm_home" openbox --sm-disable >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    poll 20 xprop -root _NET_SUPPORTING_WM_CHECK || fail "openbox did not start"
    # The property is set before openbox takes its own window; give it that moment.
    poll 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        fail "openbox did not finish starting"
}

# start_program BINARY FOLDER HOME: the program in FOLDER as its working directory, with an
# empty HOME and no configuration folders of the caller's.
start_program() {
    local binary folder=$2 home=$3 runtime
    binary=$(realpath "$1")
    runtime=$(new_dir runtime)
    chmod 700 "$runtime"
    (
        cd "$folder"
        exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
            -u QT_QPA_PLATFORM -u XDG_CONFIG_DIRS \
            HOME="$home" XDG_RUNTIME_DIR="$runtime" LC_ALL=C.UTF-8 "$binary"
    ) >"$E2E_LOG" 2>&1 &
    PROGRAM_PID=$!
    E2E_PIDS+=("$PROGRAM_PID")
}

# The program's visible windows whose title is exactly NAME, one id a line.
visible_windows() {
    xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name "^$1\$" 2>/dev/null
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
    local name=$1 seconds=${2:-20}
    poll "$seconds" window_or_end "$name" || fail "no visible window \"$name\""
    expect_running
    visible_windows "$name" | head -n1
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

activate() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    poll 10 sh -c "[ \"\$(xdotool getactivewindow)\" = \"$1\" ]" || fail "window $1 not active"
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
