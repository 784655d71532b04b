#!/usr/bin/env bash
# The opening movie and the title: skipping the movie, waiting for the
# title's menu at rest, its buttons, the load screen opened from it.
# Sourced by run_game.sh after lib.sh.

# Skips the opening movie in window $1 with the right button held, as a
# player's click holds it, once the movie shows (its green bar in the
# middle; the movie ends by itself when the click comes early or late).
skip_movie() {
    wait_near "$1" 480 $((STRIP + 270)) 0dde04 40 10
    xdotool mousemove --window "$1" 480 $((STRIP + 270)) mousedown 3
    step "right press on the movie"
    sleep 0.3
    xdotool mouseup 3
}

# The title of game folder $2 in window $1: waits until its menu has faded in
# (the start button's plate over the title picture, design point 600, 484)
# and has come to rest at the plate of design point ($3, $4) (default the
# exit button's, 600, 944), which the pointer is kept away from; sets
# title_watch to that point's window pixels and title_rest to its colour.
wait_title() {
    local wid=$1 dir=$2 at now dialog
    xdotool mousemove --window "$wid" 5 $((STRIP + 5))
    at=$(design_to_window 600 484 "$dir" "$wid")
    wait_near "$wid" ${at% *} ${at#* } 1c2d4f 14 60 || return 1
    title_watch=$(design_to_window "${3:-600}" "${4:-944}" "$dir" "$wid")
    dialog=$(design_to_window 572 388 "$dir" "$wid")
    title_rest=""
    for _ in $(seq 20); do
        shot "$wid" "$work/poll.rgb" || return 1
        now=$(pixel "$work/poll.rgb" ${title_watch% *} ${title_watch#* } "$WIDTH")
        # The confirmation dialog's frame is near the plate's colour: the
        # title is only taken for at rest once no dialog shows.
        [[ $now == "$title_rest" ]] &&
            [[ $(pixel "$work/poll.rgb" ${dialog% *} ${dialog#* } "$WIDTH") != "$DIALOG_COLOUR" ]] && return 0
        title_rest=$now
        sleep 0.3
    done
    return 1
}

# Clicks the title's button at design point ($3, $4) of game folder $2 in
# window $1 once the title is at rest. A click taken while the screen is
# still busy is lost, so the click is made again until the plate at design
# point ($5, $6) (default the exit button's) changes: the title has gone, or
# crossed to its other menu.
title_click() {
    local wid=$1 dir=$2 at try
    wait_title "$wid" "$dir" "${5:-600}" "${6:-944}" || return 1
    at=$(design_to_window "$3" "$4" "$dir" "$wid")
    for try in 1 2 3; do
        player_click "$wid" ${at% *} ${at#* } pixel_differs "$wid" ${title_watch% *} ${title_watch#* } "$title_rest"
        xdotool mousemove --window "$wid" 5 $((STRIP + 5))
        wait_pixel "$wid" ${title_watch% *} ${title_watch#* } "!=" "$title_rest" 10 && return 0
    done
    return 1
}

# The title of game folder $2 in window $1: "はじめから" (design 960, 484),
# which starts the story.
pass_title() {
    title_click "$1" "$2" 960 484
}

# Takes screenshots of window $1 for up to $2 seconds until the title's start
# button shows (its plate at design 600, 484, as wait_title knows it); fails
# the case when the opening movie (its green bar in the middle) shows
# instead: the movie plays at start-up only.
title_or_movie() {
    local deadline tx ty now k d near plate=(1c 2d 4f)
    deadline_in deadline "$2"
    read -r tx ty < <(at 600 484)
    while :; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended on the way to the title"
        if shot "$1" "$work/poll.rgb"; then
            [[ $(pixel "$work/poll.rgb" 480 $((STRIP + 270)) "$WIDTH") == 0dde04 ]] &&
                { keep_shot movie_again; fail "the opening movie played again on the way to the title"; }
            now=$(pixel "$work/poll.rgb" "$tx" "$ty" "$WIDTH")
            near=1
            for k in 0 1 2; do
                d=$((16#${now:2*k:2} - 16#${plate[k]}))
                ((d < -14 || d > 14)) && near=0
            done
            ((near)) && { wait_step "title" "shown"; return 0; }
        fi
        ((shot_us < deadline)) || { wait_step "title" "ran out"; return 1; }
        sleep 0.2
    done
}

# At the title of the game in $dir (main window $wid, mouse kept off the
# buttons), once it shows (kept as screenshot $1 when given), opens the load
# screen, known by its header's colour. Sets start_button, header and back
# (window pixels).
open_load_screen() {
    local load try
    xdotool mousemove --window "$wid" 5 $((STRIP + 5))
    start_button=$(design_to_window 600 484 "$dir" "$wid")
    wait_near "$wid" ${start_button% *} ${start_button#* } 1c2d4f 14 60 || fail "the title was never shown"
    [[ -n "${1:-}" ]] && keep_shot "$1"
    load=$(design_to_window 960 668 "$dir" "$wid")
    header=$(design_to_window 1740 80 "$dir" "$wid")
    back=$(design_to_window 1729 941 "$dir" "$wid")
    for try in 1 2 3; do
        player_click "$wid" ${load% *} ${load#* }
        wait_pixel "$wid" ${header% *} ${header#* } "==" 142440 10 && break
    done
    wait_pixel "$wid" ${header% *} ${header#* } "==" 142440 1 || fail "the load button did not open the load screen"
}

# Starts the program in game folder $1 (its log in $2, run.log when not
# given) and goes past the opening movie and the title into the story; sets
# pid and wid.
start_past_title() {
    start "$1" "${2:-$work/run.log}"
    wid=$(wait_window) || fail "the main window did not appear"
    skip_movie "$wid"
    pass_title "$wid" "$1" || fail "the title was never shown"
}
