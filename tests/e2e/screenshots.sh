#!/usr/bin/env bash
# Not a test: takes screenshots of the four windows on a virtual display with a window
# manager, for looking at them and for the documentation.
#   screenshots.sh QUIVVEL GNUSHORT.TXT OUTPUT-FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
source "$here/splash_window.sh"

quivvel=$1
licence=$2
out=$(realpath "$3")
mkdir -p "$out"
folder=$(new_dir folder)
home=$(new_dir home)
cp "$licence" "$folder/gnushort.txt"
E2E_LOG=$(new_dir log)/quivvel.log

start_desktop
start_program "$quivvel" "$folder" "$home"

# Waits until the window has been painted, then shoots the screen and the window.
shoot() {
    local id=$1 name=$2
    sleep "${3:-0.5}"
    import -window "$id" "$out/$name.png"
    import -window root "$out/$name-screen.png"
}

poll "$E2E_TIMEOUT" splash_window || fail "no splash window"
splash=$(splash_window)
# Quick: the splash window hands over by itself 1.5 s after its creation.
shoot "$splash" splash 0.1
# The timer hands over; F9 then renders.
poll "$E2E_TIMEOUT" window_of_size Quivvel 218x306 || fail "no main window"
main=$(window_of_size Quivvel 218x306)
activate "$main"
hold_key F9
poll "$E2E_TIMEOUT" window_of_size Quivvel 640x480 || fail "no view window"
view=$(window_of_size Quivvel 640x480)
shoot "$view" view
import -window "$main" "$out/main.png"
# The main and view windows together, the main window in front, as a person sees them when
# going back to the fields after a render.
activate "$main"
sleep 0.5
import -window root -crop 760x560+235+90 +repage "$out/main-and-view.png"

# The menus with their images.
for menu in f r; do
    open_menu "$main" "$menu"
    sleep 0.3
    import -window root -crop 300x200+235+90 +repage "$out/menu-$menu.png"
    hold_key Escape
done
activate "$main"
hold_chord alt a
about=$(wait_window "About the Quivvel")
shoot "$about" about-page1
for page in 2 3; do
    hold_chord ctrl Tab
    shoot "$about" "about-page$page"
done
hold_chord alt F4
open_menu "$main" f
hold_key x
code=$(wait_exit "$E2E_TIMEOUT")
echo "exit code $code; screenshots in $out"
