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

# The box drawn over the main window $wid: kept as $1, then answered.
answer_box_in_window() {
    local bar
    bar=$(wait_box_in_window "$wid") || { keep_shot "$1_not_seen"; fail "no box was drawn ($1)"; }
    wait_still "$wid" 10
    shot "$wid" "$work/shot.rgb" || fail "no screenshot ($1)"
    keep_shot "$1"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key Return
    wait_pixel "$wid" 300 "$bar" "!=" 294a7a 10 || fail "Enter did not answer the box ($1)"
}

# Waits for a message box in a window of its own, keeps its screenshot as
# $1 and answers it with Enter; $2 tells which box it was in a failure.
answer_small_box() {
    local box
    box=$(wait_small_box) || { keep_shot "$1_not_seen"; fail "no box came ($2)"; }
    wait_pixel "$box" 20 10 "==" 294a7a 10 || fail "the box was not drawn ($2)"
    shot "$box" "$work/box.rgb" || fail "no screenshot ($2)"
    keep_shot "$1"
    box_shows_text || fail "the box shows no text ($2)"
    xdotool key Return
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
