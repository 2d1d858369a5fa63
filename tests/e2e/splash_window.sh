# shellcheck shell=bash
# Finding the splash window, titled "Quivvel" like the main and view windows: it is the one
# without a frame. Sourced after e2e_lib.sh.

frame_extents() {
    xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^[^=]*= //p'
}

# Prints the id of the program's visible splash window; false while none is shown (the window
# manager gives a window its frame extents once it has taken it on).
splash_window() {
    local id
    for id in $(visible_windows Quivvel); do
        if [ "$(frame_extents "$id")" = "0, 0, 0, 0" ]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# The splash window, or the main window once the splash timer has handed over.
splash_or_main() {
    splash_window || window_of_size Quivvel 218x306
}
