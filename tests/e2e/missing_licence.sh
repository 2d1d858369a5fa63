#!/usr/bin/env bash
# Start-up without "gnushort.txt": the error box appears while the windows are created, and
# the splash timer keeps counting inside the box's own event loop, so the main window is
# handed over while the box is still open. Dismissing the box lets start-up go on: the splash
# window shows and disables the main window again until Enter is pressed on it; Alt+F4 on the
# main window then ends the program with code 0.
#   missing_licence.sh QUIVVEL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

quivvel=$1
folder=$(new_dir folder)
home=$(new_dir home)
E2E_LOG=$(new_dir log)/quivvel.log
shots=${E2E_SHOTS:-$(new_dir shots)}

start_desktop
step "start in an empty folder"
start_program "$quivvel" "$folder" "$home"

step "the error box appears before the splash window"
box=$(wait_window Quivvel 20)
opened=$SECONDS
[ -z "$(visible_windows frmSplash)" ] || fail "splash shown before the box was dismissed"
import -window "$box" "$shots/licence-error.png"

step "the hand-over happens while the box is open"
other_quivvel_window() {
    visible_windows Quivvel | grep -vx "$box"
}
poll 20 other_quivvel_window || fail "main window not shown while the box is open"
main=$(other_quivvel_window | head -n1)
[ -n "$(visible_windows Quivvel | grep -x "$box")" ] || fail "the box went away by itself"
# The count started when the splash window was created, before the box opened.
[ $((SECONDS - opened)) -le 3 ] || fail "hand-over came late"

step "dismissing the box shows the splash window"
activate "$box"
hold_key Return
splash=$(wait_window frmSplash 20)
[ -n "$(visible_windows Quivvel | grep -x "$main")" ] || fail "main window hidden"

step "Enter on the splash window hands over again and renders"
activate "$splash"
hold_key Return
poll 20 window_of_size Quivvel 640x480 || fail "no view window after Enter"
poll 10 sh -c "[ -z \"\$(xdotool search --onlyvisible --name '^frmSplash\$')\" ]" ||
    fail "splash still visible"

step "Alt+F4 on the main window ends the program"
activate "$main"
hold_chord alt F4
code=$(wait_exit 20)
[ "$code" = 0 ] || fail "exit code $code"
[ -z "$(stray_files "$folder")" ] || fail "files written: $(stray_files "$folder")"
[ -z "$(stray_files "$home")" ] || fail "files in HOME: $(stray_files "$home")"
echo "PASS"
