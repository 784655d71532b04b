#!/usr/bin/env bash
# The helpers every end-to-end case uses, sourced by run_game.sh (which sets
# case_name, program, game, reference, pictures, movie, screenshot, work and
# title before it): starting the program in a copy of the game, waiting for
# its window and its looks, screenshots and their judgement, clicks and keys
# as a player makes them.

step() {
    local t=$(((${EPOCHREALTIME//[!0-9]/} - run_began) / 10000))
    printf '%5d.%02d s  %s\n' $((t / 100)) $((t % 100)) "$*" >>"$work/steps.log"
}

# Logs the end of a wait ($1, its outcome in $2) with the age of the last
# screenshot it judged.
wait_step() {
    local age=$(((${EPOCHREALTIME//[!0-9]/} - ${shot_us:-0}) / 10000))
    step "$1: $2 (its last screenshot judged $((age / 100)).$((age % 100 / 10)) s after it was taken)"
}

# The stack of every thread of the program while it still runs, so that a
# wait that ran out because the program hung shows where it hangs.
program_stack() {
    [[ -n "${pid:-}" ]] && kill -0 "$pid" 2>/dev/null || return 0
    if ! command -v gdb >/dev/null; then
        echo "--- (gdb is not installed: no stack of the program)"
        return 0
    fi
    echo "--- the program's threads (pid $pid)"
    timeout 60 gdb -batch -nx -p "$pid" -ex 'thread apply all bt' >"$work/stack.txt" 2>&1
    grep -E '^(Thread |#)' "$work/stack.txt" || { echo "(gdb gave no stack:)"; tail -5 "$work/stack.txt"; }
}

fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log; do
        [[ -f "$log" ]] && { echo "--- $log"; cat "$log"; }
    done
    program_stack
    exit 1
}

# A fresh copy of the game with the program under test in it.
make_game() {
    local dir=$work/$1
    cp -r "$game" "$dir"
    cp "$program" "$dir/tavrosel_re"
    echo "$dir"
}

# Makes a fresh copy of the game named $1 that starts at script $2, with more
# settings ($3, XML inside <Config>) if given. Sets dir.
make_game_at() {
    dir=$(make_game "$1")
    sed -i -e "s:<StartUp>start.mes</StartUp>:<StartUp>$2</StartUp>:" \
        -e "s:^<Config>\$:<Config>${3:-}:" "$dir/Save/config.xml"
    grep -q "<StartUp>$2</StartUp>" "$dir/Save/config.xml" || fail "the start-up script was not set"
}

# Starts the program in a game folder; sets pid.
start() {
    local dir=$1 log=$2
    (cd "$dir" && exec ./tavrosel_re) >"$log" 2>&1 &
    pid=$!
}

# Waits for the visible main window (up to 60 s: a loaded machine starts the
# program slowly; a program that hangs shows its stack); prints its id.
wait_window() {
    local id
    id=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
    [[ -n "$id" ]] || return 1
    echo "$id"
}


# Waits up to $2 seconds for the process to end; its exit code in $status.
wait_exit() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$pid" 2>/dev/null; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
    wait "$pid"
    status=$?
    return 0
}



xml_value() {  # file key: the text of the first <key> element
    sed -n "s:.*<$2>\(.*\)</$2>.*:\1:p" "$1" | head -1
}

# Height of the menu strip along the top of the window; the picture is below it.
STRIP=20

# Every limit below is measured from the time a screenshot was taken, not from
# when it was judged: a check that found the state in a screenshot taken in
# time holds, however long a loaded machine took to judge it.

# Sets the variable named $1 to the time $2 whole seconds from now, in
# microseconds (as shot_us).
deadline_in() {
    printf -v "$1" '%s' $((${EPOCHREALTIME//[!0-9]/} + $2 * 1000000))
}

# Saves a screenshot of window $1 as raw 8-bit RGB in $2, rows $3 and down
# (0 when not given), read straight from the window dump; sets WIDTH and
# HEIGHT to the saved picture's size, shot_us to the time the capture
# began and shot_end_us to the time it ended (microseconds): what it shows
# held at some moment in between. The dump is kept as $work/shot.xwd.
shot() {
    local wid=$1 out=$2 top=${3:-0} size
    shot_us=${EPOCHREALTIME//[!0-9]/}
    xwd -silent -id "$wid" >"$work/shot.xwd" 2>/dev/null || return 1
    shot_end_us=${EPOCHREALTIME//[!0-9]/}
    size=$("$screenshot" rgb "$work/shot.xwd" "$out" "$top") || return 1
    eval "$size"
}

# The pixel at x $2, y $3 of the raw RGB picture $1 of width $4, as RRGGBB.
pixel() {
    od -An -tx1 -j $((($3 * $4 + $2) * 3)) -N3 "$1" | tr -d ' \n'
}

# True when the raw RGB picture $1 of width $2 has a near-white pixel (above
# 200 in every channel) at x $3 to $5, y $4 to $6 (the ends excluded).
bright_in_box() {
    local file=$1 width=$2 x0=$3 y0=$4 x1=$5 y1=$6 y
    for ((y = y0; y < y1; ++y)); do
        od -An -v -tu1 -j $(((y * width + x0) * 3)) -N $(((x1 - x0) * 3)) "$file"
    done | awk '{ for (i = 1; i <= NF; ++i) { v[n % 3] = $i; ++n
                  if (n % 3 == 0 && v[0] > 200 && v[1] > 200 && v[2] > 200) found = 1 } }
                END { exit !found }'
}

# Compares the raw RGB picture $1 (WIDTH x HEIGHT, below the menu strip)
# with the reference frame of scene $2; prints what it found. What a scene
# is compared with is read from $E2E_REFERENCES when it was worked out
# there before the runs (compose_references.sh); otherwise the scene is
# composed once a size and what it is compared with kept in the run's
# folder for the screenshot tool.
judge() {
    local name=$2-${WIDTH}x$HEIGHT.reference kept status
    for kept in ${E2E_REFERENCES:+"$E2E_REFERENCES/$name"} "$work/references/$name"; do
        [[ -f $kept ]] || continue
        "$screenshot" judge "$kept" "$1"
        status=$?
        ((status != 3)) && return "$status"
    done
    "$reference" --cache "$work/references" "$pictures" "$2" "$1" "$WIDTH" "$HEIGHT"
}

# Takes screenshots of window $1 until its pixel at x $2, y $3 compares ($4,
# == or !=) with $5, for up to $6 seconds.
wait_pixel() {
    local wid=$1 x=$2 y=$3 op=$4 value=$5 deadline now
    deadline_in deadline "$6"
    while :; do
        kill -0 "$pid" 2>/dev/null || return 1
        if shot "$wid" "$work/poll.rgb"; then
            now=$(pixel "$work/poll.rgb" "$x" "$y" "$WIDTH")
            [[ $op == "==" && $now == "$value" ]] && { wait_step "pixel $x,$y $op $value" "$now"; return 0; }
            [[ $op == "!=" && $now != "$value" ]] && { wait_step "pixel $x,$y $op $value" "$now"; return 0; }
        fi
        ((shot_us < deadline)) || { wait_step "pixel $x,$y $op $value" "ran out at ${now:-}"; return 1; }
        sleep 0.2
    done
}

# Waits (at most $2 seconds) until two screenshots taken a moment apart are the
# same: a screen that fades or slides in takes no input until it is in place.
# A box of window pixels that moves by itself at rest (from x $3, y $4 to x
# $5, y $6, the ends excluded) may be left out.
wait_still() {
    local wid=$1 deadline
    deadline_in deadline "$2"
    shift 2
    shot "$wid" "$work/still_a.rgb" || return 1
    while :; do
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.3
        if shot "$wid" "$work/still_b.rgb"; then
            "$screenshot" same "$work/still_a.rgb" "$work/still_b.rgb" "$WIDTH" "$@" &&
                { wait_step "still" "at rest"; return 0; }
            mv "$work/still_b.rgb" "$work/still_a.rgb"
        fi
        ((shot_us < deadline)) || { wait_step "still" "ran out"; return 1; }
    done
}

# Takes screenshots of window $1 until the picture below the menu strip
# equals the reference frame of scene $2, for up to $3 seconds; prints the
# comparison (the last one, after "last", when none matched).
wait_scene() {
    local wid=$1 scene=$2 deadline result=""
    deadline_in deadline "$3"
    while :; do
        kill -0 "$pid" 2>/dev/null || { echo "last $result (the program has ended)"; return 1; }
        if shot "$wid" "$work/shot.rgb" "$STRIP"; then
            result=$(judge "$work/shot.rgb" "$scene") &&
                { wait_step "scene $scene" "shown"; echo "$result"; return 0; }
        fi
        ((shot_us < deadline)) || break
        sleep 0.1
    done
    wait_step "scene $scene" "ran out"
    echo "last $result"
    return 1
}

# Captures window $1 back to back into $work/burst/N.xwd (N from 1) until
# $work/burst/stop exists, the program ends or $2 seconds have passed; the
# times each capture began and ended (microseconds) go to N.time once its
# dump is whole, and $work/burst/end marks the end. While 16 dumps wait to
# be judged (a loaded machine judges slower than it captures) the next
# capture waits for one to be taken.
capture_burst() {
    local wid=$1 n=0 until began waiting
    deadline_in until "$2"
    shopt -s nullglob
    while [[ ! -e $work/burst/stop ]] && kill -0 "$pid" 2>/dev/null; do
        waiting=("$work"/burst/*.xwd)
        ((${#waiting[@]} < 16)) || { sleep 0.05; continue; }
        began=${EPOCHREALTIME//[!0-9]/}
        ((began < until)) || break
        n=$((n + 1))
        xwd -silent -id "$wid" >"$work/burst/$n.xwd" 2>/dev/null || break
        echo "$began ${EPOCHREALTIME//[!0-9]/}" >"$work/burst/$n.part" && mv "$work/burst/$n.part" "$work/burst/$n.time"
    done
    : >"$work/burst/end"
}

# For a state too short to be sure of with polls: takes screenshots of window
# $1 back to back for up to $2 seconds and, while they are taken, judges
# them in order, each as raw RGB in $work/shot.rgb (rows $3 and down), by
# the command after them, until it succeeds. That screenshot stays as the
# last one ($work/shot.xwd, $work/shot.rgb, WIDTH, HEIGHT, shot_us,
# shot_end_us).
burst_until() {
    local wid=$1 seconds=$2 top=$3 n=1 capturer size
    shift 3
    rm -rf "$work/burst"
    mkdir "$work/burst"
    capture_burst "$wid" "$seconds" &
    capturer=$!
    while :; do
        if [[ -e $work/burst/$n.time ]]; then
            read -r shot_us shot_end_us <"$work/burst/$n.time"
            mv "$work/burst/$n.xwd" "$work/shot.xwd"
            if size=$("$screenshot" rgb "$work/shot.xwd" "$work/shot.rgb" "$top"); then
                eval "$size"
                if "$@"; then
                    : >"$work/burst/stop"
                    wait "$capturer"
                    rm -rf "$work/burst"
                    return 0
                fi
            fi
            n=$((n + 1))
        elif [[ -e $work/burst/end ]]; then
            [[ -e $work/burst/$n.time ]] || break
        else
            sleep 0.05
        fi
    done
    wait "$capturer"
    rm -rf "$work/burst"
    return 1
}

# Judges the last screenshot against scene $1 for burst_until; keeps what it
# found in $work/burst.result.
shows_scene() {
    judge "$work/shot.rgb" "$1" >"$work/burst.result"
}

# As wait_scene, with screenshots taken back to back (burst_until): for a
# scene shown only a few seconds (the part-way story page, the prologue's
# first scene at rest).
burst_scene() {
    if burst_until "$1" "$3" "$STRIP" shows_scene "$2"; then
        wait_step "burst of scene $2" "shown"
        cat "$work/burst.result"
        return 0
    fi
    wait_step "burst of scene $2" "ran out"
    echo "last $(cat "$work/burst.result" 2>/dev/null)"
    return 1
}

# After an input that changes the picture of window $1 (its screenshot
# before the input in the raw RGB picture $2): waits up to $3 seconds for a
# screenshot that differs from it, then for the picture to come to rest.
wait_change() {
    until_true "$3" picture_differs "$1" "$2" && wait_still "$1" "$3"
}

# Whether the program still runs. Its end fails the case ("the program
# ended"): a wait for a look must not take the program's end for that look.
# Under ended_or, where the end is the answer awaited, it is false instead.
program_runs() {
    kill -0 "$pid" 2>/dev/null && return 0
    [[ -n ${end_expected:-} ]] && return 1
    fail "the program ended"
}

# Runs the condition after it, which holds too once the program has ended:
# for a press whose answer ends the program (はい to the exit confirmation).
ended_or() {
    local end_expected=1
    "$@"
}

# True once a screenshot of window $1 differs from the raw RGB picture $2.
picture_differs() {
    program_runs || return 0
    shot "$1" "$work/poll.rgb" && ! cmp -s "$work/poll.rgb" "$2"
}

# Switches the exit confirmation off in the settings of game folder $1.
no_exit_confirmation() {
    sed -i 's:^<Config>$:<Config><Dialog><01><Enable>0</Enable></01></Dialog>:' "$1/Save/config.xml"
    grep -q "<01><Enable>0</Enable></01>" "$1/Save/config.xml" || fail "the setting was not made"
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

# Saves the last screenshot as $E2E_SHOTS/$1.png when that folder is given,
# for a person to look at.
keep_shot() {
    [[ -n "${E2E_SHOTS:-}" ]] || return 0
    # Opaque: the X server keeps a byte beside each pixel of a 24-bit window
    # that is no alpha, whatever the renderer wrote into it.
    ffmpeg -loglevel error -y -i "$work/shot.xwd" -pix_fmt rgb24 "$E2E_SHOTS/$1.png"
}

# Window pixels of the confirmation dialog (centred on the 1920 x 1080 design
# screen shown at 960 x 540): inside its frame, and the centres of its first
# and second buttons.
DIALOG_X=286 DIALOG_Y=$((STRIP + 194)) DIALOG_COLOUR=1e2a44
YES_X=404 NO_X=555 BUTTON_Y=$((STRIP + 281))

# Starts the program in game folder $1 (its log in $2, run.log when not
# given) and goes past the opening movie and the title into the story; sets
# pid and wid.
start_past_title() {
    start "$1" "${2:-$work/run.log}"
    wid=$(wait_window) || fail "the main window did not appear"
    skip_movie "$wid"
    pass_title "$wid" "$1" || fail "the title was never shown"
}

# Starts a fresh copy of the game named $1 and goes on to its text page (the
# opening movie skipped, a click at each rest before the page); sets dir, pid
# and wid.
start_at_text_page() {
    dir=$(make_game "$1")
    start_past_title "$dir"
    click_through "$wid" text || fail "the text page was never shown"
}

# Clicks the menu title at x $2 of window $1, then its item at x $3, y $4.
choose_menu_item() {
    xdotool mousemove --window "$1" "$2" $((STRIP / 2)) click 1
    sleep 0.5
    xdotool mousemove --window "$1" "$3" "$4" click 1
}

# Opens "ウィンドウ" -> "ウィンドウ設定" of window $1 and waits for the dialog
# (known by its title bar, the active title colour).
open_window_settings() {
    choose_menu_item "$1" 100 120 96
    wait_pixel "$1" 300 110 "==" 294a7a 10
}

# Clicks at x $2, y $3 of window $1 with the button held as a player's click
# holds it. The screens read the button while it is down, once a pass, and
# under load a pass can take longer than a click: with a command after the
# position, the button is held until that command succeeds (it is run again
# every 0.1 s) or the pixel under the pointer changes (a button drawn
# pressed: many screens act only once the button is let go), for up to 3 s,
# so the click is let go once the screen has taken it (in a screenshot
# taken within 3 s of the press); without one, for 0.3 s.
player_click() {
    local wid=$1 x=$2 y=$3 deadline under=""
    shift 3
    xdotool mousemove --window "$wid" "$x" "$y"
    shot "$wid" "$work/press.rgb" && under=$(pixel "$work/press.rgb" "$x" "$y" "$WIDTH")
    xdotool mousedown 1
    step "press at $x,$y${1:+ until $*}"
    deadline_in deadline 3
    sleep 0.3
    if (($#)); then
        until "$@" || ((shot_us >= deadline)); do
            shot "$wid" "$work/press.rgb" && [[ $(pixel "$work/press.rgb" "$x" "$y" "$WIDTH") != "$under" ]] &&
                break
            sleep 0.1
        done
    fi
    xdotool mouseup 1
    step "release"
}

# True once the confirmation dialog is gone from window $1 (see program_runs
# for the program's end).
dialog_gone() {
    program_runs || return 0
    shot "$1" "$work/poll.rgb" && [[ $(pixel "$work/poll.rgb" "$DIALOG_X" "$DIALOG_Y" "$WIDTH") != "$DIALOG_COLOUR" ]]
}

# True once window $1 no longer shows the reference frame of scene $2 (or
# the program has ended).
scene_gone() {
    kill -0 "$pid" 2>/dev/null || return 0
    shot "$1" "$work/poll.rgb" "$STRIP" && ! judge "$work/poll.rgb" "$2" >/dev/null
}

# Takes screenshots of window $1 for up to $2 seconds until one shows the
# reference frame of one of the scenes named after them; prints that scene.
wait_any_scene() {
    local wid=$1 deadline scene
    deadline_in deadline "$2"
    shift 2
    while :; do
        kill -0 "$pid" 2>/dev/null || return 1
        if shot "$wid" "$work/shot.rgb" "$STRIP"; then
            for scene in "$@"; do
                judge "$work/shot.rgb" "$scene" >/dev/null &&
                    { wait_step "any of $*" "$scene shown"; echo "$scene"; return 0; }
            done
        fi
        ((shot_us < deadline)) || { wait_step "any of $*" "ran out"; return 1; }
        sleep 0.1
    done
}

# Presses the button at x $2, y $3 of window $1 for 0.3 s.
short_press() {
    xdotool mousemove --window "$1" "$2" "$3" mousedown 1
    step "short press at $2,$3"
    sleep 0.3
    xdotool mouseup 1
}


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

# Runs the command after $1 (which takes a screenshot, as scene_gone does)
# until it succeeds, for up to $1 seconds.
until_true() {
    local deadline
    deadline_in deadline "$1"
    shift
    until "$@"; do
        ((shot_us < deadline)) || { wait_step "$*" "ran out"; return 1; }
        sleep 0.1
    done
    wait_step "$*" "holds"
}

# Window pixels of design point ($1, $2) of the game in folder $3 shown in
# window $4 (below the menu strip), as "x y".
design_to_window() {
    local design_width window_width
    design_width=$(sed -n '/<Original>/,/<\/Original>/s:.*<Width>\(.*\)</Width>.*:\1:p' "$3/Save/config.xml")
    eval "$(xdotool getwindowgeometry --shell "$4")"
    window_width=$WIDTH
    echo "$(($1 * window_width / design_width)) $(($2 * window_width / design_width + STRIP))"
}

# Takes screenshots of window $1 until its pixel at x $2, y $3 is within $5
# of RRGGBB $4 in every channel, for up to $6 seconds.
wait_near() {
    local wid=$1 x=$2 y=$3 value=$4 tolerance=$5 deadline now k near
    deadline_in deadline "$6"
    while :; do
        kill -0 "$pid" 2>/dev/null || return 1
        if shot "$wid" "$work/poll.rgb"; then
            now=$(pixel "$work/poll.rgb" "$x" "$y" "$WIDTH")
            near=1
            for k in 0 2 4; do
                local d=$((16#${now:k:2} - 16#${value:k:2}))
                ((d < 0)) && d=$((-d))
                ((d <= tolerance)) || near=0
            done
            ((near)) && { wait_step "pixel $x,$y near $value" "$now"; return 0; }
        fi
        ((shot_us < deadline)) || { wait_step "pixel $x,$y near $value" "ran out at ${now:-}"; return 1; }
        sleep 0.2
    done
}

# The sound levels the null output wrote to $levels (the loudest sample of
# every 100 ms) after line $1, as L (loud), M (between) and Z (silent).
levels_since() {
    awk -v from="$1" 'NR > from { s = s ($2 > 100 ? "L" : $2 == 0 ? "Z" : "M") } END { print s }' "$levels"
}

# Until the levels after line $1 match $2, for up to $3 seconds.
wait_levels() {
    local deadline=$((SECONDS + $3))
    while ((SECONDS < deadline)); do
        [[ $(levels_since "$1") =~ $2 ]] && return 0
        sleep 0.2
    done
    return 1
}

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


# True once the pixel at x $2, y $3 of window $1 is no longer $4 (or the
# program has ended).
pixel_differs() {
    kill -0 "$pid" 2>/dev/null || return 0
    shot "$1" "$work/poll.rgb" && [[ $(pixel "$work/poll.rgb" "$2" "$3" "$WIDTH") != "$4" ]]
}

# Waits up to $2 seconds for file $1 (a save on a loaded machine can take
# many seconds: the bounds only catch a save that never comes).
wait_file() {
    local deadline=$((SECONDS + $2))
    until [[ -f "$1" ]]; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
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

# Starts a fresh copy of the game named $1 at the story pages (story.mes as
# the start-up script; the 1920 x 1080 design screen shown at 960 x 540);
# more settings ($2, XML inside <Config>) may be given. Sets dir, pid and wid.
start_story() {
    make_game_at "$1" story.mes "${2:-}"
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
}

# Window pixels of a point of the 1920 x 1080 design screen.
at() { echo $(($1 / 2)) $((STRIP + $2 / 2)); }

# From story page $1 (shown whole) on to page $2, a click a page, each page
# waited for whole before the next click.
advance_story() {
    local page
    for ((page = $1 + 1; page <= $2; ++page)); do
        design_click 960 200
        seen=$(wait_scene "$wid" "story_page$page" 20) || fail "a click did not bring story page $page ($seen)"
    done
}

# Points at design x $1, y $2, then holds the button down there as a
# player's click does (the screens read the button while it is down, once a
# pass: under load a pass can take long).
design_click() {
    read -r mx my < <(at "$1" "$2")
    xdotool mousemove --window "$wid" "$mx" "$my"
    sleep 0.3
    xdotool mousedown 1
    step "press at design $1,$2"
    sleep 0.5
    xdotool mouseup 1
}

# After a click that asks for a confirmation: waits for the dialog (the pixel
# of its はい button changes from the last shot taken), points at はい, waits
# for the dialog to have faded in whole (its frame in its own colour) and to
# be at rest, then presses はい as a player does. A press the dialog takes
# sends it away; one it never saw (shorter than its pass on a loaded machine)
# leaves it, and only then is はい pressed again. (Only the dialog's going
# tells: the pointer's hover and the end of the fade-in change the picture
# too.)
answer_yes() {
    local yx yy try
    read -r yx yy < <(at 808 561)
    wait_pixel "$wid" "$yx" "$yy" != "$(pixel "$work/shot.rgb" "$yx" "$yy" "$WIDTH")" 15 || return 1
    xdotool mousemove --window "$wid" "$yx" "$yy"
    wait_pixel "$wid" "$DIALOG_X" "$DIALOG_Y" == "$DIALOG_COLOUR" 30 || return 1
    wait_still "$wid" 30 || return 1
    for try in 1 2 3; do
        design_click 808 561
        until_true 15 dialog_gone "$wid" && return 0
        step "the dialog stayed: はい is pressed again"
    done
    return 1
}
