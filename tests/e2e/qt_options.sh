#!/usr/bin/env bash
# The program reads no command line, so options Qt would otherwise take for itself change
# nothing. Started with each of them, it shows its windows on this display with the titles,
# sizes and places of a start without options, and the main window looks exactly the same.
#   qt_options.sh QUIVVEL GNUSHORT.TXT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

quivvel=$(realpath "$1")
licence=$2
folder=$(new_dir folder)
home=$(new_dir home)
cp "$licence" "$folder/gnushort.txt"
logs=$(new_dir logs)
shots=$(new_dir shots)
sheet="$E2E_ROOT/red.qss"
echo 'QWidget { background: red; color: yellow; }' >"$sheet"

# start_with NAME ARGUMENT...: the program with those arguments, through a script that hands
# them on with exec, so that the program keeps the process id start_program knows.
start_with() {
    local name=$1 wrapper
    shift
    wrapper="$E2E_ROOT/start-$name"
    {
        echo '#!/usr/bin/env bash'
        echo "exec $(printf '%q ' "$quivvel" "$@")"
    } >"$wrapper"
    chmod +x "$wrapper"
    E2E_LOG="$logs/$name.log"
    start_program "$wrapper" "$folder" "$home"
}

# Every window the program has made, shown or hidden (the splash), one "geometry title" a line.
program_windows() {
    local id
    for id in $(xdotool search --all --pid "$PROGRAM_PID" --name '' 2>/dev/null); do
        echo "$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $4 }
            /Absolute upper-left Y/ { y = $4 } /^  Width:/ { w = $2 } /^  Height:/ { h = $2 }
            END { print w "x" h "+" x "+" y }') $(xdotool getwindowname "$id")"
    done | sort
}

# wait_main NAME: the main window, once the splash timer has handed over to it.
wait_main() {
    poll "$E2E_TIMEOUT" window_or_end Quivvel || true
    expect_running
    poll "$E2E_TIMEOUT" window_of_size Quivvel 218x306 ||
        fail "$1: no main window of 218x306 on this display; windows: $(program_windows | xargs)"
    MAIN=$(window_of_size Quivvel 218x306)
}

start_desktop

step "control: no options"
start_with control
wait_main control
# What there is to see before the timer has handed over is not compared: only the main window
# and the splash it replaced, both settled.
sleep 0.5
program_windows >"$E2E_ROOT/control.windows"
cat "$E2E_ROOT/control.windows"
grep -q '^300x200+365+192 Quivvel$' "$E2E_ROOT/control.windows" ||
    fail "control: no splash window among the program's windows"
import -window "$MAIN" "$shots/control.png"
stop_program

options=(
    "-platform offscreen -reverse -qwindowgeometry 10x10+0+0"
    "-platform offscreen"
    "-reverse"
    "-qwindowgeometry 10x10+0+0"
    "-qwindowtitle Other"
    "-style windows"
    "-stylesheet $sheet"
    "-display :99999"
)
run=0
for option in "${options[@]}"; do
    run=$((run + 1))
    step "started with: $option"
    # shellcheck disable=SC2086
    start_with "run$run" $option
    wait_main "$option"
    sleep 0.5
    seen=$(program_windows)
    [ "$seen" = "$(cat "$E2E_ROOT/control.windows")" ] ||
        fail "$option: the windows differ from the control's: $(xargs <<<"$seen")"
    # The blinking cursor in the focused field may be on or off in either picture.
    poll "$E2E_TIMEOUT" screen_matches "$MAIN" "$shots/control.png" "$shots/run$run.png" ||
        fail "$option: the main window differs from the control's in" \
            "$(screen_difference "$MAIN" "$shots/control.png" "$shots/run$run.png") pixels"
    stop_program
done
echo "PASS"
