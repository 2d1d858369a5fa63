#!/usr/bin/env bash
# The whole program as a person uses it: Enter on the splash window opens the main window and
# renders the default attractor into the view window; Render to File through the real Save
# dialog writes the same image; Exit ends the program with code 0; nothing else is written.
#   default_render.sh QUIVVEL REFERENCE-TOOL GNUSHORT.TXT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
source "$here/splash_window.sh"

quivvel=$1
reference_tool=$(realpath "$2")
licence=$3

refs=$(new_dir reference)
"$reference_tool" "$refs/default.bmp" "$refs/default.ppm"

folder=$(new_dir folder)
home=$(new_dir home)
cp "$licence" "$folder/gnushort.txt"
E2E_LOG=$(new_dir log)/quivvel.log

start_desktop
step "start in $folder"
start_program "$quivvel" "$folder" "$home"

step "Enter on the splash window"
poll "$E2E_TIMEOUT" splash_or_main || fail "neither the splash nor the main window shown"
splash=$(splash_window) || true
if [ -n "$splash" ] && try_activate "$splash"; then
    [ "$(window_size "$splash")" = 300x200 ] || fail "splash is $(window_size "$splash")"
    hold_key Return
else
    # On a slow machine the timer may hand over first (1.5 s after the splash window was
    # created); then Enter in the field a renders the same picture.
    step "the timer handed over first: Enter in the main window instead"
    activate "$(wait_window Quivvel)"
    hold_key Return
fi

step "the view window shows the default attractor"
poll "$E2E_TIMEOUT" window_of_size Quivvel 640x480 || fail "no view window"
view=$(window_of_size Quivvel 640x480)
main=$(other_window Quivvel "$view") || fail "no main window"
if ! poll "$E2E_TIMEOUT" screen_matches "$view" "$refs/default.ppm" "$refs/view.png"; then
    fail "view differs from the render core in $(screen_difference "$view" "$refs/default.ppm" \
        "$refs/view.png") pixels"
fi
[ -z "$(splash_window)" ] || fail "splash still visible"

step "Render to File through the Save dialog"
open_menu "$main" r
hold_key t
dialog=$(wait_window "Save As")
activate "$dialog"
xdotool type --delay 40 picture
hold_key Return
poll "$E2E_TIMEOUT" test -s "$folder/picture.bmp" || fail "picture.bmp not written"
poll "$E2E_TIMEOUT" sh -c "[ \$(stat -c %s '$folder/picture.bmp') -eq 1228854 ]" ||
    fail "picture.bmp is $(stat -c %s "$folder/picture.bmp") bytes"
cmp "$folder/picture.bmp" "$refs/default.bmp" || fail "picture.bmp differs from the render core's"
poll "$E2E_TIMEOUT" is_hidden "$dialog" || fail "Save dialog still open"

step "Exit from the File menu"
open_menu "$main" f
hold_key x
code=$(wait_exit "$E2E_TIMEOUT")
[ "$code" = 0 ] || fail "exit code $code"

step "nothing but the picture was written"
stray=$(stray_files "$folder" gnushort.txt picture.bmp)
[ -z "$stray" ] || fail "unexpected files in the folder: $stray"
stray=$(stray_files "$home")
[ -z "$stray" ] || fail "unexpected files in HOME: $stray"
echo "PASS"
