#!/usr/bin/env bash
# The prologue and the story: clicking through the prologue's rests to its
# text page and the story, reading the story's pages to the choice.
# Sourced by run_game.sh after lib.sh.

# After the title the prologue plays its animations and rests on its first
# scene, its second scene, its text page and its language page, each until a
# click (a click also ends an animation), then the story's first page comes.
# $2 "text": goes on in window $1 by short presses until the text page is
# shown whole. The text page's rest begins 1.5 s after the page: presses stop
# once its box shows.
# $2 "story_full": from the text page (reached by a call with "text"), on to
# the story's first page shown whole. A press ends the text page, made only
# while a fresh screenshot shows it, then the picture is waited for to change
# (the page may also end by itself meanwhile). The language page's rest
# follows at once and is left to end by itself (eight seconds): a press
# meant for it could come after its end and turn the story's page.
click_through() {
    local wid=$1 deadline try
    if [[ $2 == text ]]; then
        deadline_in deadline 90
        until wait_near "$wid" 75 $((STRIP + 430)) 222644 12 1; do
            ((shot_us < deadline)) || return 1
            short_press "$wid" 480 $((STRIP + 100))
        done
        wait_scene "$wid" text 20 >/dev/null
        return
    fi
    for try in 1 2 3; do
        scene_gone "$wid" text && break
        short_press "$wid" 480 $((STRIP + 100))
        until_true 5 scene_gone "$wid" text && break
    done
    wait_scene "$wid" story_full 40 >/dev/null
}

# Starts a fresh copy of the game named $1 and goes on to its text page (the
# opening movie skipped, a click at each rest before the page); sets dir, pid
# and wid.
start_at_text_page() {
    dir=$(make_game "$1")
    start_past_title "$dir"
    click_through "$wid" text || fail "the text page was never shown"
}

# Starts a fresh copy of the game named $1 at the story pages (story.mes as
# the start-up script; the 1920 x 1080 design screen shown at 960 x 540);
# more settings ($2, XML inside <Config>) may be given. Sets dir, pid and wid.
start_story() {
    make_game_at "$1" story.mes "${2:-}"
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
}

# From story page $1 (shown whole) on to page $2, a click a page, each page
# waited for whole before the next click.
advance_story() {
    local page
    for ((page = $1 + 1; page <= $2; ++page)); do
        design_click 960 200
        seen=$(wait_scene "$wid" "story_page$page" 20) || fail "a click did not bring story page $page ($seen)"
    done
}

# Reads the story's pages in window $1 (a click in the message window's text,
# clear of the choice's plates, for each) until the choice is shown as
# composed.
read_to_choice() {
    local tries
    for tries in $(seq 40); do
        wait_scene "$1" choice 2 >/dev/null && return 0
        player_click "$1" 150 $((STRIP + 460))
        xdotool mousemove --window "$1" 5 $((STRIP + 530))
    done
    wait_scene "$1" choice 10
}
