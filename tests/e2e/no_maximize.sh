#!/usr/bin/env bash
# The fixed-size windows (main, view, About) are never maximised. Their hints say so: equal
# minimum and maximum sizes in WM_NORMAL_HINTS, neither the maximise function nor the maximise
# decoration in _MOTIF_WM_HINTS; openbox then allows neither resizing nor maximising. And every
# route leaves each window where it was, at its size and in its frame: the title bar's maximise
# button, a double click on the title bar, and the _NET_WM_STATE requests for maximised and for
# full screen that pagers and wmctrl send.
#
# Openbox still draws a maximise button beside the minimise button: with its default title
# layout (NLIMC) a button keeps its place while any button between it and the caption is
# shown; a window that may not be maximised gets it disabled.
#   no_maximize.sh QUIVVEL GNUSHORT.TXT [SCREENSHOT-FOLDER]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

require_tools wmctrl wmctrl || exit 1

quivvel=$1
licence=$2
shots=${3:-$(new_dir shots)}
mkdir -p "$shots"
folder=$(new_dir folder)
home=$(new_dir home)
cp "$licence" "$folder/gnushort.txt"
E2E_LOG=$(new_dir log)/quivvel.log

prop() {
    xprop -id "$1" "$2" 2>/dev/null | sed -n 's/^[^=]*= //p'
}

# The window's place as a person sees it: client area size and position on the screen, the
# frame around it, and any maximised or full-screen state.
placement() {
    local geometry states
    geometry=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 }
        /Absolute upper-left Y/ { y = $4 } /^  Width:/ { w = $2 } /^  Height:/ { h = $2 }
        END { print w "x" h "+" x "+" y }')
    states=$(prop "$1" _NET_WM_STATE | grep -o 'MAXIMIZED_[A-Z]*\|FULLSCREEN' | xargs || true)
    echo "$geometry frame $(prop "$1" _NET_FRAME_EXTENTS | tr -d ' ') state [$states]"
}

placed_as() {
    [ "$(placement "$1")" = "$2" ]
}

# The child windows of ID, one "id width height x y" a line, x and y on the screen.
children() {
    xwininfo -children -id "$1" |
        sed -n 's/^     \(0x[0-9a-f]*\) .*  \([0-9]*\)x\([0-9]*\)+-*[0-9]*+-*[0-9]*  +\(-*[0-9]*\)+\(-*[0-9]*\)$/\1 \2 \3 \4 \5/p'
}

# Those of the lines read that are about a mapped window.
mapped() {
    local id rest
    while read -r id rest; do
        if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
            echo "$id $rest"
        fi
    done
}

# The window manager's frame around the window: its ancestor just below the root.
frame_of() {
    local id=$1 parent root
    root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
    while parent=$(xwininfo -children -id "$id" | awk '/Parent window id:/ { print $4 }') &&
        [ "$parent" != "$root" ]; do
        id=$parent
    done
    echo "$id"
}

# Sets TITLE_LABEL and TITLE_BUTTONS ("x y" centres on the screen; the buttons right of the
# caption, left to right) from the frame's title bar: its one part above the client area
# taller than a border line.
read_title_bar() {
    local id=$1 client_top title
    client_top=$(xwininfo -id "$id" | awk '/Absolute upper-left Y/ { print $4 }')
    title=$(children "$(frame_of "$id")" |
        awk -v top="$client_top" '$3 > 1 && $5 + $3 <= top' | mapped | cut -d ' ' -f 1)
    [ "$(wc -w <<<"$title")" = 1 ] || fail "window $id: no one title bar ($title)"
    local parts label_x
    parts=$(children "$title" | mapped)
    # The caption is the widest part; the buttons are square.
    read -r label_x TITLE_LABEL < <(sort -k2,2nr <<<"$parts" |
        awk 'NR == 1 { print $4, int($4 + $2 / 2), int($5 + $3 / 2) }')
    TITLE_BUTTONS=$(awk -v label="$label_x" '$2 == $3 && $4 > label {
        print int($4 + $2 / 2), int($5 + $3 / 2) }' <<<"$parts" | sort -n)
}

by_maximise_button() {
    read_title_bar "$1"
    # Right of the caption: minimise, maximise, close.
    [ "$(wc -l <<<"$TITLE_BUTTONS")" = 3 ] ||
        fail "window $1: title bar buttons right of the caption are not three: $TITLE_BUTTONS"
    local button
    button=$(sed -n 2p <<<"$TITLE_BUTTONS")
    # shellcheck disable=SC2086
    xdotool mousemove $button click 1
}

by_double_click_on_title() {
    read_title_bar "$1"
    # shellcheck disable=SC2086
    xdotool mousemove $TITLE_LABEL click --repeat 2 --delay 80 1
}

by_maximise_request() {
    wmctrl -i -r "$1" -b add,maximized_vert,maximized_horz
}

by_full_screen_request() {
    wmctrl -i -r "$1" -b add,fullscreen
}

# check_hints NAME ID: the hints that say the size is fixed, and openbox's answer to them.
check_hints() {
    local name=$1 id=$2 size normal minimum maximum
    size=$(window_size "$id")
    normal=$(xprop -id "$id" WM_NORMAL_HINTS)
    minimum=$(sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1x\2/p' <<<"$normal")
    maximum=$(sed -n 's/.*maximum size: \([0-9]*\) by \([0-9]*\).*/\1x\2/p' <<<"$normal")
    if [ "$minimum" != "$size" ] || [ "$maximum" != "$size" ]; then
        fail "$name: $size, but minimum '$minimum' and maximum '$maximum' in WM_NORMAL_HINTS"
    fi
    local motif flags functions decorations
    motif=$(prop "$id" _MOTIF_WM_HINTS)
    read -r flags functions decorations _ <<<"${motif//,/ }"
    # Flags: 1 functions, 2 decorations. Functions: 1 all, 0x10 maximise. Decorations: 1 all,
    # 0x40 maximise.
    ((flags & 1 && !(functions & 0x11) && flags & 2 && !(decorations & 0x41))) ||
        fail "$name: _MOTIF_WM_HINTS $motif allow maximising"
    local actions
    actions=$(prop "$id" _NET_WM_ALLOWED_ACTIONS)
    [[ $actions != *MAXIMIZE* && $actions != *ACTION_RESIZE* ]] ||
        fail "$name: the window manager allows $actions"
    echo "$name: $size; hints min $minimum max $maximum, motif $motif; allowed: $actions"
}

# check_routes NAME ID: every route to maximising leaves the window as it was.
check_routes() {
    local name=$1 id=$2 route before
    check_hints "$name" "$id"
    for route in by_maximise_button by_double_click_on_title by_maximise_request \
        by_full_screen_request; do
        activate "$id"
        before=$(placement "$id")
        "$route" "$id"
        # The window manager acts on a request at once: this is ample to see it done.
        sleep 0.5
        poll "$E2E_TIMEOUT" placed_as "$id" "$before" ||
            fail "$name $route: $(placement "$id"), was $before"
        echo "$name $route: $(placement "$id")"
    done
}

start_desktop
step "start; the timer hands over to the main window"
start_program "$quivvel" "$folder" "$home"
poll "$E2E_TIMEOUT" window_of_size Quivvel 218x306 || fail "no main window"
main=$(window_of_size Quivvel 218x306)
check_routes main "$main"

step "F9 renders into the view window"
activate "$main"
hold_key F9
poll "$E2E_TIMEOUT" window_of_size Quivvel 640x480 || fail "no view window"
view=$(window_of_size Quivvel 640x480)
check_routes view "$view"

step "Alt+A opens the About window"
activate "$main"
hold_chord alt a
about=$(wait_window "About the Quivvel")
check_routes About "$about"

import -window root "$shots/no-maximize.png" || true
expect_running
echo "PASS (screen: $shots/no-maximize.png)"
