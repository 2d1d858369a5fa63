#!/usr/bin/env bash
# quivvel-explorer on a real display: it draws at once, a drag turns the attractor, and once
# refined the picture area holds exactly the pixels of the picture quivvel-render draws from
# the copied command line; then no thread runs. Export writes quivvel-render's bytes, and a
# picture opened again brings back every setting; closing the window ends it at once, whatever
# is drawn.
# Usage: explorer.sh QUIVVEL-EXPLORER QUIVVEL-RENDER
source "$(dirname "$0")/e2e_lib.sh"
require_tools xclip xclip || exit 1

explorer=$(realpath "$1")
render=$(realpath "$2")
E2E_LOG="$E2E_ROOT/explorer.log"
TITLE="Quivvel Explorer"

# start_explorer FOLDER [ARGS...]: as start_program does, with arguments.
start_explorer() {
    local folder=$1 runtime
    shift
    runtime=$(mktemp -d "$E2E_ROOT/runtime-XXXXXX")
    (
        cd "$folder"
        exec env -u QT_QPA_PLATFORM HOME="$HOME_DIR" XDG_RUNTIME_DIR="$runtime" LC_ALL=C.UTF-8 \
            "$explorer" "$@"
    ) >"$E2E_LOG" 2>&1 &
    PROGRAM_PID=$!
    E2E_PIDS+=("$PROGRAM_PID")
}

# The command line Ctrl+Shift+C puts on the clipboard.
copied_line() {
    activate "$1"
    xclip -selection clipboard -i </dev/null
    xdotool key --clearmodifiers ctrl+shift+c
    poll "$E2E_TIMEOUT" sh -c 'xclip -selection clipboard -o | grep -q "^quivvel-render "' ||
        fail "nothing copied"
    xclip -selection clipboard -o
}

# The window inside WINDOW of size SIZE: the picture area, a window of its own.
area_of_size() {
    xwininfo -tree -id "$1" | awk -v size="$2" '$0 ~ " " size "\\+" { print $1; exit }'
}

# Runs the copied line in FOLDER, with this build's quivvel-render for the program's name.
render_line() {
    local line=$1 folder=$2
    [[ $line == "quivvel-render "* ]] || fail "the line does not start with quivvel-render: $line"
    [[ $line != *$'\n'* ]] || fail "the line is more than one line"
    (cd "$folder" && eval "\"$render\" ${line#quivvel-render }") ||
        fail "quivvel-render refused the copied line: $line"
}

picture_equals() {
    import -window "$1" "$E2E_ROOT/area.png" 2>/dev/null &&
        [ "$(compare -metric AE "$E2E_ROOT/area.png" "$2" null: 2>&1)" = "0" ]
}

cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

start_desktop
HOME_DIR=$(new_dir home)
work=$(new_dir work)

step "start: the default attractor, drawn at once"
start_explorer "$work"
window=$(wait_window "$TITLE")
activate "$window"

step "drag: turn the attractor"
geometry=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
xdotool mousemove --window "$window" 300 300 mousedown 1
for _ in $(seq 12); do
    xdotool mousemove_relative -- 6 -3
    sleep 0.05
done
xdotool mouseup 1

step "copy the command line; the refined picture equals quivvel-render's"
line=$(copied_line "$window")
echo "$line"
[[ $line == *"--view 36,-18"* ]] || fail "the drag did not turn by 0.5 degrees a pixel: $line"
size=$(grep -o -- '--size [0-9]*x[0-9]*' <<<"$line" | cut -d' ' -f2)
render_line "$line" "$work"
[ -f "$work/quivvel-explorer.png" ] || fail "no picture from the copied line"
area=$(area_of_size "$window" "$size")
[ -n "$area" ] || fail "no picture area of $size in the window ($geometry)"
poll 120 picture_equals "$area" "$work/quivvel-explorer.png" ||
    fail "the picture area differs from quivvel-render's picture: $(compare -metric AE \
        "$E2E_ROOT/area.png" "$work/quivvel-explorer.png" null: 2>&1)"

step "idle: no CPU once done"
sleep 0.5
before=$(cpu_ticks "$PROGRAM_PID")
sleep 3
after=$(cpu_ticks "$PROGRAM_PID")
echo "CPU ticks in 3 s after done: $((after - before))"
[ $((after - before)) -le 6 ] || fail "$((after - before)) ticks of CPU in 3 s while idle"

step "export: the bytes quivvel-render wrote"
activate "$window"
xdotool key --clearmodifiers ctrl+s
dialog=$(wait_window "Export Picture")
activate "$dialog"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$work/exported.png"
xdotool key Return
poll 60 test -f "$work/exported.png" || fail "nothing exported"
poll 10 cmp -s "$work/exported.png" "$work/quivvel-explorer.png" ||
    fail "the export differs from quivvel-render's picture"

step "open: every setting comes back"
stop_program
start_explorer "$work" "$work/quivvel-explorer.png"
window=$(wait_window "quivvel-explorer.png — $TITLE")
again=$(copied_line "$window")
[ "$again" = "$line" ] || fail "opened, the settings differ: $again"
area=$(area_of_size "$window" "$size")
poll 120 picture_equals "$area" "$work/quivvel-explorer.png" ||
    fail "the opened picture does not draw again the same"

step "a file that is no Quivvel picture"
stop_program
echo "not a picture" >"$work/plain.png"
start_explorer "$work" "$work/plain.png"
wait_window "$TITLE" >/dev/null
poll "$E2E_TIMEOUT" visible_windows "Quivvel Explorer" >/dev/null
message=$(xdotool search --onlyvisible --pid "$PROGRAM_PID" --name '' 2>/dev/null | wc -l)
[ "$message" -ge 2 ] || fail "no message about the file"
stop_program

# A line of the largest Count takes a minute to draw, and so does a density picture of 80000
# trajectories (near the most whose starts the steps follow); closing the window waits for
# neither.
step "closing while a long drawing runs ends the program at once"
"$render" --type line --count 200 --size 8x8 -o "$work/line.svg" || fail "no SVG to open"
sed 's/key="Quivvel:count" text="200"/key="Quivvel:count" text="2147483647"/' \
    "$work/line.svg" >"$work/long.svg"
sed -e 's/key="Quivvel:type" text="line"/key="Quivvel:type" text="density"/' \
    -e 's/key="Quivvel:trajectories" text="1"/key="Quivvel:trajectories" text="80000"/' \
    "$work/long.svg" >"$work/many.svg"
for picture in long.svg many.svg; do
    grep -q 'text="2147483647"' "$work/$picture" || fail "$picture records no count to change"
    start_explorer "$work" "$work/$picture"
    window=$(wait_window "$picture — $TITLE")
    sleep 1
    wmctrl -i -c "$window"
    # In this shell, not a command substitution's: a program that ended at once is reaped.
    poll 3 program_ended || fail "closed while drawing $picture, the explorer still runs"
    status=0
    wait "$PROGRAM_PID" || status=$?
    [ "$status" = 0 ] || fail "closed while drawing $picture, the explorer ended with $status"
done
echo "PASS"
