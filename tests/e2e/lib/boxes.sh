#!/usr/bin/env bash
# Message boxes the program shows in windows of their own (before its main
# window, or with no main window at all): finding them and their text.
# Sourced by run_game.sh after lib.sh.

# True when the box's screenshot ($work/box.rgb) shows text: more than three
# colours in the $1 rows (40 when not given) below its 40th.
box_shows_text() {
    local ink
    ink=$(od -An -v -tx1 -w3 -j $((40 * WIDTH * 3)) -N $((${1:-40} * WIDTH * 3)) "$work/box.rgb" |
        sort | uniq | wc -l)
    ((ink > 3))
}

# Waits up to 20 s for a message box in a window of its own: captioned with
# the game's title, as the main window is, but small. Prints its id.
wait_small_box() {
    local id
    for _ in $(seq 100); do
        for id in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$id")"
            ((WIDTH < 900)) && { echo "$id"; return 0; }
        done
        sleep 0.2
    done
    return 1
}

count_windows() {
    xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | wc -l
}
