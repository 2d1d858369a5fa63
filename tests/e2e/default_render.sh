#!/usr/bin/env bash
# The whole program as a person uses it: Enter on the splash window opens the main window and
# renders the default attractor into the view window; Render to File through the real Save
# dialog writes the same image; Exit ends the program with code 0; nothing else is written.
#   default_render.sh QUIVVEL REFERENCE-TOOL GNUSHORT.TXT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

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
splash=$(wait_window frmSplash 20)
[ "$(window_size "$splash")" = 300x200 ] || fail "splash is $(window_size "$splash")"
activate "$splash"
hold_key Return

step "the view window shows the default attractor"
poll 20 window_of_size Quivvel 640x480 || fail "no view window"
view=$(window_of_size Quivvel 640x480)
main=$(window_of_size Quivvel 218x288 || true)
[ -n "$main" ] || main=$(visible_windows Quivvel | grep -vx "$view" | head -n1)
[ -n "$main" ] || fail "no main window"
if ! poll 20 screen_matches "$view" "$refs/default.ppm" "$refs/view.png"; then
    fail "view differs from the render core in $(screen_difference "$view" "$refs/default.ppm" \
        "$refs/view.png") pixels"
fi
[ -z "$(visible_windows frmSplash)" ] || fail "splash still visible"

step "Render to File through the Save dialog"
activate "$main"
hold_chord alt r
sleep 0.3
hold_key t
dialog=$(wait_window "Save As" 20)
activate "$dialog"
xdotool type --delay 40 picture
hold_key Return
poll 20 test -s "$folder/picture.bmp" || fail "picture.bmp not written"
poll 10 sh -c "[ \$(stat -c %s '$folder/picture.bmp') -eq 1228854 ]" ||
    fail "picture.bmp is $(stat -c %s "$folder/picture.bmp") bytes"
cmp "$folder/picture.bmp" "$refs/default.bmp" || fail "picture.bmp differs from the render core's"
poll 10 sh -c "[ -z \"\$(xdotool search --onlyvisible --name '^Save As\$')\" ]" ||
    fail "Save dialog still open"

step "Exit from the File menu"
activate "$main"
hold_chord alt f
sleep 0.3
hold_key x
code=$(wait_exit 20)
[ "$code" = 0 ] || fail "exit code $code"

step "nothing but the picture was written"
stray=$(stray_files "$folder" gnushort.txt picture.bmp)
[ -z "$stray" ] || fail "unexpected files in the folder: $stray"
stray=$(stray_files "$home")
[ -z "$stray" ] || fail "unexpected files in HOME: $stray"
echo "PASS"
