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
source "$here/splash_window.sh"

quivvel=$1
folder=$(new_dir folder)
home=$(new_dir home)
E2E_LOG=$(new_dir log)/quivvel.log
shots=${E2E_SHOTS:-$(new_dir shots)}

start_desktop
step "start in an empty folder"
start_program "$quivvel" "$folder" "$home"

step "the error box appears, and the hand-over happens while it is open"
# Two windows titled "Quivvel": the box, and the main window the timer shows meanwhile.
two_windows() {
    [ "$(visible_windows Quivvel | wc -l)" -ge 2 ]
}
poll "$E2E_TIMEOUT" two_windows || fail "not both the error box and the main window shown"
main_width() {
    local id
    for id in $(visible_windows Quivvel); do
        if [[ $(window_size "$id") == 218x* ]]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}
main=$(main_width) || fail "no window of the main window's width"
box=$(other_window Quivvel "$main")
[ -z "$(splash_window)" ] || fail "splash shown before the box was dismissed"
import -window "$box" "$shots/licence-error.png" || true

step "dismissing the box shows the splash window"
activate "$box"
hold_key Return
poll "$E2E_TIMEOUT" splash_window || fail "no splash window after the box"
splash=$(splash_window)
is_visible "$main" || fail "main window hidden"

step "Enter on the splash window hands over again and renders"
activate "$splash"
hold_key Return
poll "$E2E_TIMEOUT" window_of_size Quivvel 640x480 || fail "no view window after Enter"
poll "$E2E_TIMEOUT" is_hidden "$splash" || fail "splash still visible"

step "Alt+F4 on the main window ends the program"
activate "$main"
hold_chord alt F4
code=$(wait_exit "$E2E_TIMEOUT")
[ "$code" = 0 ] || fail "exit code $code"
[ -z "$(stray_files "$folder")" ] || fail "files written: $(stray_files "$folder")"
[ -z "$(stray_files "$home")" ] || fail "files in HOME: $(stray_files "$home")"
echo "PASS"
