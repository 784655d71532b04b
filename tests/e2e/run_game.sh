#!/usr/bin/env bash
# Runs the real program in a temporary copy of the sample game on a virtual
# X display and checks what a player would see and what it leaves behind.
#
#   run_game.sh CASE PROGRAM SAMPLE_GAME_FOLDER REFERENCE_FRAME PICTURES_FOLDER [MOVIE]
#
# REFERENCE_FRAME (tests/e2e/reference_frame.cpp) composes the frames the
# screenshots are compared with from PICTURES_FOLDER; the screenshot tool
# beside it (screenshot.cpp) reads the screenshots and compares them.
# Exit 0 when the case holds, 77 when no virtual display can be started,
# anything else on a failure. Message boxes are logged (TAVROSEL_HEADLESS),
# never shown, so nothing waits for a click.
set -uo pipefail

case_name=$1
program=$(readlink -f "$2")
game=$(readlink -f "$3")
reference=${4:+$(readlink -f "$4")}
pictures=${5:+$(readlink -f "$5")}
movie=${6:+$(readlink -f "$6")}
screenshot=${reference:+$(dirname "$reference")/screenshot}

# Each run starts an X server of its own and learns its display number from
# the server (-displayfd: the server takes a free number itself, so runs that
# start together never pick the same one), then runs the case inside it. The
# server is stopped however the run ends; it and the case also end when this
# shell is killed outright.
if [[ -z "${E2E_INSIDE_X:-}" ]]; then
    [[ -x "$reference" && -x "$screenshot" && -d "$pictures" ]] ||
        { echo "usage: $0 CASE PROGRAM GAME REFERENCE_FRAME PICTURES [MOVIE]"; exit 2; }
    for tool in Xvfb setpriv xdotool xwd ffmpeg; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
    xdir=$(mktemp -d)
    xpid=
    casepid=
    stop_x() {
        [[ -n "$casepid" ]] && kill -TERM "$casepid" 2>/dev/null && wait "$casepid" 2>/dev/null
        if [[ -n "$xpid" ]]; then
            kill -TERM "$xpid" 2>/dev/null
            wait "$xpid" 2>/dev/null
        fi
        rm -rf "$xdir"
    }
    trap stop_x EXIT
    trap 'exit 143' TERM
    trap 'exit 130' INT
    trap 'exit 129' HUP
    mkfifo "$xdir/displayfd"
    setpriv --pdeathsig KILL Xvfb -displayfd 3 -nolisten tcp -screen 0 2048x1536x24 \
        3>"$xdir/displayfd" >"$xdir/xvfb.log" 2>&1 &
    xpid=$!
    # The server writes its number once it takes connections; its end (it
    # could not start) closes the pipe empty.
    display=
    read -r -t 60 display <"$xdir/displayfd"
    if [[ ! "$display" =~ ^[0-9]+$ ]] || ! kill -0 "$xpid" 2>/dev/null; then
        echo "SKIP: no virtual X display could be started here (Xvfb gave no display number within 60 s)"
        sed 's/^/    Xvfb: /' "$xdir/xvfb.log" | tail -20
        exit 77
    fi
    export DISPLAY=:$display E2E_INSIDE_X=1
    setpriv --pdeathsig TERM bash "$0" "$@" &
    casepid=$!
    wait "$casepid"
    status=$?
    casepid=
    exit "$status"
fi

export TAVROSEL_HEADLESS=1
# X11 and fontconfig keep allocations until exit; our leaks are the unit tests' concern.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset SDL_VIDEODRIVER

work=$(mktemp -d)
# The steps (see step) are kept beside the screenshots kept (keep_shot).
trap 'kill -9 ${pid:-} 2>/dev/null
      [[ -n "${E2E_SHOTS:-}" && -f $work/steps.log ]] && cp "$work/steps.log" "$E2E_SHOTS/$case_name.steps"
      rm -rf "$work"' EXIT
title="tavrosel_re sample"
# Each run has its own lock folder, so runs in parallel do not see each other
# as a running instance.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The reference frames composed in this run (see judge).
mkdir "$work/references"
# What the run did and when (seconds from its start), shown with the logs
# when it fails: where a wait ran out, and how late its screenshots were
# judged.
run_began=${EPOCHREALTIME//[!0-9]/}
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

# Until the geometry of window $1, as "X,Y WIDTHxHEIGHT", matches the pattern
# $2, for up to $3 seconds; sets X, Y, WIDTH and HEIGHT (to the last seen).
wait_geometry() {
    local deadline=$((SECONDS + $3))
    while :; do
        eval "$(xdotool getwindowgeometry --shell "$1")"
        [[ "$X,$Y ${WIDTH}x$HEIGHT" == $2 ]] && return 0
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
}

count_windows() {
    xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | wc -l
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

# True once a screenshot of window $1 differs from the raw RGB picture $2.
picture_differs() {
    kill -0 "$pid" 2>/dev/null || return 0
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

# True once the confirmation dialog is gone from window $1 or the program
# has ended.
dialog_gone() {
    kill -0 "$pid" 2>/dev/null || return 0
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

# Goes on from a rest of window $1 that waits for a click (the script's
# click wait, which takes a press only once it runs: one pressed and
# released before the script reaches it is not taken) and whose picture
# holds until the click is taken. Once the picture is at rest, a short press
# at x $2, y $3; when the picture has not changed at all $4 seconds after it,
# the press came before the wait and is made again, until $5 seconds in all.
click_rest() {
    local wid=$1 x=$2 y=$3 settle=$4 deadline
    deadline_in deadline "$5"
    xdotool mousemove --window "$wid" "$x" "$y"
    wait_still "$wid" "$5" || return 1
    mv "$work/still_b.rgb" "$work/rest.rgb"
    while :; do
        short_press "$wid" "$x" "$y"
        until_true "$settle" picture_differs "$wid" "$work/rest.rgb" && return 0
        ((shot_us < deadline)) || return 1
        step "the picture did not change: the press came before the click wait"
    done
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

title_without_movie() {
    title_or_movie "$1" "$2" || fail "the title did not come back"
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

case "$case_name" in
story)
    # The story pages, started on their own, at the slowest text speed (150 ms
    # a character): the first page shows part way, then whole; a click brings
    # the second page with its speaker's name. The click and the keys are as
    # quick as xdotool makes them (press and release at once, often taken by
    # the program in one pass): the page still takes each. The page shows
    # part way for less than three seconds: screenshots are taken back to
    # back for it.
    make_game_at story story.mes "<MesWnd><Speed>0</Speed></MesWnd>"
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    burst_scene "$wid" story_mid 20 || fail "the first page was never seen part way"
    keep_shot story_mid
    wait_scene "$wid" story_full 20 || fail "the first page was never shown whole"
    keep_shot story_full
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 1
    wait_scene "$wid" story_next 20 || fail "a click did not bring the second page"
    keep_shot story_next
    # Again from the start: while the first page shows part way, two quick
    # presses of Return (each pressed and released at once, 20 ms apart, as
    # the window system reads a press within 2 ms of the key's release as the
    # key still held) complete it and end it: the second page.
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    start "$dir" "$work/keys.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    burst_scene "$wid" story_mid 20 >/dev/null || fail "the first page was never seen part way again"
    xdotool key --delay 20 Return Return
    seen=$(wait_scene "$wid" story_next 20) ||
        fail "two quick presses of Return did not complete the first page and end it ($seen)"
    keep_shot story_keys
    ;;
title_load)
    # At the title with a saved game on record (titleload.mes): "ロード" opens
    # the load screen, known by its header's colour; its back button returns
    # to the title.
    make_game_at titleload titleload.mes
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    open_load_screen title_with_a_save
    keep_shot title_load_screen
    player_click "$wid" ${back% *} ${back#* }
    wait_pixel "$wid" ${header% *} ${header#* } "!=" 142440 10 || fail "the back button did not leave the load screen"
    xdotool mousemove --window "$wid" 5 $((STRIP + 5))
    wait_near "$wid" ${start_button% *} ${start_button#* } 1c2d4f 14 30 || fail "the title did not come back"
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
    ;;
title_load_straight_to_scene)
    # A quick save made on the story's second page, loaded after a fresh
    # start from the title (ロード -> クイックセーブ -> its row -> はい): in
    # screenshots taken back to back from the answer's click until the page
    # shows whole, the message window (its hide button, design 1872, 823, as
    # the page in the straight play showed it) stands only over the page's
    # own scene (the sky at design 960, 80), never over the title's picture.
    start_story tload
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown whole"
    advance_story 1 2
    read -r hx hy < <(at 1872 823)
    read -r sx sy < <(at 960 80)
    hy=$((hy - STRIP)) sy=$((sy - STRIP))
    window_shown=$(pixel "$work/shot.rgb" "$hx" "$hy" "$WIDTH")
    own_sky=$(pixel "$work/shot.rgb" "$sx" "$sy" "$WIDTH")
    design_click 368 1040
    wait_file "$dir/Save/thm201" 60 || fail "the quick save on the second page wrote no slot 201"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    sed -i "s:<StartUp>story.mes</StartUp>:<StartUp>start.mes</StartUp>:" "$dir/Save/config.xml"
    grep -q "<StartUp>start.mes</StartUp>" "$dir/Save/config.xml" || fail "the start-up script was not set back"
    start "$dir" "$work/title.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    skip_movie "$wid"
    open_load_screen
    read -r rx ry < <(at 1200 170)
    design_click 867 55
    wait_pixel "$wid" "$rx" "$ry" == 203858 10 || fail "the quick-save tab shows no save"
    design_click 700 170
    # The confirmation, then its はい (answer_yes), followed by the burst.
    read -r yx yy < <(at 808 561)
    wait_pixel "$wid" "$yx" "$yy" != "$(pixel "$work/shot.rgb" "$yx" "$yy" "$WIDTH")" 15 ||
        fail "the row asked nothing"
    wait_still "$wid" 10 || fail "the confirmation did not settle"
    over_other=""
    page_or_window_elsewhere() {
        [[ $(pixel "$work/shot.rgb" "$hx" "$hy" "$WIDTH") == "$window_shown" ]] || return 1
        [[ $(pixel "$work/shot.rgb" "$sx" "$sy" "$WIDTH") == "$own_sky" ]] || { over_other=1; return 0; }
        judge "$work/shot.rgb" story_page2 >/dev/null
    }
    design_click 808 561
    burst_until "$wid" 60 "$STRIP" page_or_window_elsewhere || fail "the loaded page never showed whole"
    [[ -z $over_other ]] || { keep_shot title_load_window_elsewhere; fail "the window stood over another picture than the page's"; }
    keep_shot title_load_page
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
broken_save)
    # A saved game whose script state is damaged (written by save_slot, the
    # sixth argument): the load screen marks its row; choosing it shows one
    # message in the player's language (Japanese) naming the slot, inside the
    # main window, and the load screen stays; its back button returns to the
    # title and the program ends with 0.
    make_game_at brokensave titleload.mes
    "$6" "$dir/Save/" 1 "港の夜明け" broken || fail "the saved game could not be written"
    (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/run.log" 2>&1 &
    pid=$!
    wid=$(wait_window) || fail "the main window did not appear"
    open_load_screen
    row=$(design_to_window 729 170 "$dir" "$wid")
    wait_still "$wid" 30 || fail "the load screen never came to rest"
    keep_shot broken_save_row
    player_click "$wid" ${row% *} ${row#* }
    # The box's title bar.
    wait_pixel "$wid" 300 250 "==" 294a7a 20 || fail "no message box was drawn inside the main window"
    wait_still "$wid" 30 || fail "the message box never came to rest"
    keep_shot broken_save_message
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key Return
    wait_pixel "$wid" 300 250 "!=" 294a7a 10 || fail "Enter did not answer the message"
    wait_pixel "$wid" ${header% *} ${header#* } "==" 142440 10 || fail "the load screen did not stay"
    player_click "$wid" ${back% *} ${back#* }
    wait_pixel "$wid" ${header% *} ${header#* } "!=" 142440 10 || fail "the back button did not leave the load screen"
    xdotool mousemove --window "$wid" 5 $((STRIP + 5))
    wait_near "$wid" ${start_button% *} ${start_button#* } 1c2d4f 14 30 || fail "the title did not come back"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
    grep -q "is not a save data file" "$work/run.log" && fail "the damaged file was reported by its path"
    ;;
settings)
    # The settings page opened from the menu (speed.mes): over
    # the first page, its text-speed slider moved from the default (29 ms a
    # character) to the slowest (150 ms) makes the next page reveal at the
    # slowest speed; the click on its leave button (over the message window's
    # place) and Escape close it and leave the page below as it was; over a
    # waited animation the leave button's click does not skip the animation;
    # what leaving and cancelling keep is in config.xml at the end; ending the
    # program while the page is open over the animation ends it cleanly.
    make_game_at settings speed.mes "<MesWnd><KutoutenWait>0</KutoutenWait></MesWnd>"
    # The light pixels of each 20-pixel character cell of the text line (from
    # x 110, rows 466 to 485) in the raw screenshot $1 (width $2).
    cells() {
        od -An -v -tu1 -w$(($2 * 3)) -j $((466 * $2 * 3)) -N $((20 * $2 * 3)) "$1" |
            awk '{ for (i = 0; i < 30; i++) for (x = 111 + 20 * i; x < 129 + 20 * i; x++)
                       if ($(3 * x + 1) + $(3 * x + 2) + $(3 * x + 3) > 450) ink[i]++ }
                 END { for (i = 0; i < 30; i++) printf "%d ", ink[i]; print "" }'
    }
    # Polls the text line until $1 characters of a new page show (cells that
    # differ from the cells $2 of the page before); prints the rate of the
    # reveal between the first and the last shot that showed part of it, in
    # characters per 1000 seconds, and keeps the cells in $work/page.cells.
    reveal_rate() {
        local full=$1 before=$2 deadline=$((SECONDS + 90)) t now n=0 first_t="" first_n=0 last_t=0 last_n=0
        while ((SECONDS < deadline)); do
            kill -0 "$pid" 2>/dev/null || return 1
            t=$(date +%s%3N)
            shot "$wid" "$work/poll.rgb" || continue
            now=$(cells "$work/poll.rgb" "$WIDTH")
            n=$(awk -v a="$now" -v b="$before" 'BEGIN { split(a, x); split(b, y)
                    for (i = 1; i <= 30; i++) if (x[i] > 0 && x[i] != y[i]) n++; print n + 0 }')
            ((n >= full)) && break
            if ((n > 0)); then
                # A shot that shows less starts the count again (the picture
                # was still changing over to the page).
                [[ -n $first_t ]] && ((n >= last_n)) || first_t=$t first_n=$n
                last_t=$t last_n=$n
            fi
        done
        echo "$now" >"$work/page.cells"
        ((n >= full)) && [[ -n $first_t ]] && ((last_t - first_t >= 400)) || return 1
        echo $(((last_n - first_n) * 1000000 / (last_t - first_t)))
    }
    # Until the text line shows the cells $1 again, for up to 10 seconds.
    wait_cells() {
        local deadline=$((SECONDS + 10))
        while ((SECONDS < deadline)); do
            shot "$wid" "$work/poll.rgb" && [[ $(cells "$work/poll.rgb" "$WIDTH") == "$1" ]] && return 0
            sleep 0.2
        done
        return 1
    }
    # The menu's "環境設定" -> "システム設定"; the page is known by its
    # highlighted tab.
    open_settings() {
        choose_menu_item "$wid" 180 190 40
        wait_pixel "$wid" 820 200 "==" 2e6ec8 20
    }
    # Points at x $1, y $2 and holds the button as a player does, then waits
    # until the pixel there is no longer $3.
    press() {
        xdotool mousemove --window "$wid" "$1" "$2"
        sleep 0.5
        xdotool mousedown 1
        sleep 0.6
        xdotool mouseup 1
        wait_pixel "$wid" "$1" "$2" "!=" "$3" 5
    }
    press_key() {
        xdotool keydown --window "$wid" "$1"
        step "key $1"
        sleep 0.6
        xdotool keyup --window "$wid" "$1"
    }
    # Clicks the leave button (design 1729, 941) as a player does, then waits
    # until the page has closed.
    leave_by_button() {
        xdotool mousemove --window "$wid" 864 $((STRIP + 470))
        sleep 0.5
        xdotool mousedown 1
        sleep 0.6
        xdotool mouseup 1
        wait_pixel "$wid" 820 200 "==" 000000 10
    }
    nested_value() {  # file parent key: the text of <key> inside <parent>
        sed -n "/<$2>/,/<\/$2>/p" "$1" | sed -n "s:.*<$3>\(.*\)</$3>.*:\1:p" | head -1
    }
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    none="0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
    reveal_rate 23 "$none" >/dev/null
    first=$(cat "$work/page.cells")
    keep_shot settings_first_page
    open_settings || fail "the settings page did not open over the first page"
    keep_shot settings_page
    # The text-speed slider's left end, then auto save off; the leave button
    # writes the record. The click that leaves is the page's own: the first
    # page stays below, its text as it was.
    shot "$wid" "$work/page.rgb" || fail "no screenshot"
    press 160 $((STRIP + 88)) "$(pixel "$work/page.rgb" 160 $((STRIP + 88)) "$WIDTH")" ||
        fail "the text-speed slider did not move"
    press 336 $((STRIP + 161)) 6090d5 || fail "the auto-save switch did not turn off"
    keep_shot settings_changed
    leave_by_button || fail "the leave button did not close the settings page"
    sleep 1
    wait_cells "$first" || fail "the first page did not stay after the leave button's click"
    keep_shot settings_left_first_page
    # Enter goes on to the next page (a click stays latched for a moment and
    # could end the next page's reveal at once).
    press_key Return
    rate=$(reveal_rate 22 "$first") || fail "the second page was not seen revealing"
    keep_shot settings_second_page
    second=$(cat "$work/page.cells")
    echo "the page after the slowest speed was set reveals $((rate / 1000)).$((rate % 1000 / 100))" \
        "characters a second (6.7 set, 34 before)"
    ((rate >= 3000 && rate <= 9000)) || fail "the second page did not reveal at the slowest speed ($rate per 1000 s)"
    # Over the second page the punctuation wait on, then Escape.
    open_settings || fail "the settings page did not open over the second page"
    shot "$wid" "$work/page.rgb" || fail "no screenshot"
    press 336 $((STRIP + 125)) "$(pixel "$work/page.rgb" 336 $((STRIP + 125)) "$WIDTH")" ||
        fail "the punctuation-wait switch did not turn on"
    press_key Escape
    wait_pixel "$wid" 820 200 "==" 000000 10 || fail "Escape did not close the settings page"
    wait_cells "$second" || fail "the second page did not come back after the settings page"
    # Opened over the animation (an orange square at the top left that fades
    # out over 60 seconds; a click skips it to its end) and left by its
    # button: the animation goes on. Then the program is ended while the page
    # is open.
    player_click "$wid" 480 300
    wait_pixel "$wid" 60 60 "!=" 000000 15 || fail "the animation did not start"
    open_settings || fail "the settings page did not open over the animation"
    leave_by_button || fail "the leave button did not close the settings page over the animation"
    sleep 1
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot settings_left_animation
    [[ $(pixel "$work/shot.rgb" 60 60 "$WIDTH") != 000000 ]] ||
        fail "the leave button's click skipped the animation below the settings page"
    open_settings || fail "the settings page did not open over the animation again"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $status == 0 ]] || fail "exit code $status when ended with the settings page open"
    config=$dir/Save/config.xml
    [[ $(nested_value "$config" MesWnd Speed) == 0 ]] ||
        fail "the text speed kept is '$(nested_value "$config" MesWnd Speed)', not 0"
    [[ $(nested_value "$config" AutoSave Enable) == 0 ]] || fail "auto save was not kept off"
    [[ $(nested_value "$config" MesWnd KutoutenWait) == 1 ]] || fail "the punctuation wait was not kept on"
    [[ $(xml_value "$config" TopPage) == 0 ]] || fail "the settings' top page is not 0"
    ;;
confirmations)
    # With the confirmations switched on (the settings' default), Alt+F4
    # and "タイトルへ戻る" of the menu show the dialog over the picture. "いいえ"
    # closes it and play goes on; "はい" to the exit ends the program, which
    # writes the system flag file on the way.
    start_at_text_page confirm
    shot "$wid" "$work/before.rgb" || fail "no screenshot"

    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key alt+F4
    wait_pixel "$wid" "$DIALOG_X" "$DIALOG_Y" "==" "$DIALOG_COLOUR" 15 ||
        fail "Alt+F4 did not show the exit confirmation"
    keep_shot exit_confirmation
    # The picture around the box is dimmed to half.
    shot "$wid" "$work/dialog.rgb" || fail "no screenshot"
    outside=$(pixel "$work/before.rgb" 30 100 "$WIDTH") dimmed=$(pixel "$work/dialog.rgb" 30 100 "$WIDTH")
    for k in 0 1 2; do
        [[ $((16#${dimmed:$((2 * k)):2} * 2)) -le $((16#${outside:$((2 * k)):2} + 2)) ]] ||
            fail "the picture around the dialog is not dimmed ($outside -> $dimmed)"
    done
    player_click "$wid" "$NO_X" "$BUTTON_Y" dialog_gone "$wid"
    wait_pixel "$wid" "$DIALOG_X" "$DIALOG_Y" "!=" "$DIALOG_COLOUR" 10 || fail "いいえ did not close the dialog"
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "the program ended after いいえ"

    xdotool mousemove --window "$wid" 16 $((STRIP / 2)) click 1
    wait_pixel "$wid" 30 40 "!=" "$(pixel "$work/before.rgb" 30 40 "$WIDTH")" 10 ||
        fail "the 終了 menu did not open"
    xdotool mousemove --window "$wid" 40 $((STRIP + 16))
    sleep 0.3
    xdotool click 1
    wait_pixel "$wid" "$DIALOG_X" "$DIALOG_Y" "==" "$DIALOG_COLOUR" 15 ||
        fail "タイトルへ戻る did not show the back-to-title confirmation"
    keep_shot title_confirmation
    player_click "$wid" "$NO_X" "$BUTTON_Y" dialog_gone "$wid"
    wait_pixel "$wid" "$DIALOG_X" "$DIALOG_Y" "!=" "$DIALOG_COLOUR" 10 || fail "いいえ did not close the dialog"

    rm -f "$dir/Save/FLAG000"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key alt+F4
    wait_pixel "$wid" "$DIALOG_X" "$DIALOG_Y" "==" "$DIALOG_COLOUR" 15 ||
        fail "the exit confirmation did not come again"
    player_click "$wid" "$YES_X" "$BUTTON_Y" dialog_gone "$wid"
    wait_exit 20 || fail "はい did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
    [[ -f "$dir/Save/FLAG000" ]] || fail "the system flag file was not written"
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    ;;
menu_strip)
    # Over the resting text page: the strip is drawn above the picture;
    # "ウィンドウ" -> "ウィンドウ設定" opens the window-settings dialog over the
    # picture and "キャンセル" closes it; "終了" -> "ゲームの終了" ends the
    # program (no confirmation asked). Each step waits for what it shows.
    dir=$(make_game menu)
    no_exit_confirmation "$dir"
    start_past_title "$dir"
    click_through "$wid" text || fail "the text page was never shown below the strip"
    shot "$wid" "$work/closed.rgb" || fail "no screenshot"
    [[ $(pixel "$work/closed.rgb" 500 $((STRIP / 2)) "$WIDTH") != 000000 ]] ||
        fail "nothing is drawn where the menu strip should be"
    below=$(pixel "$work/closed.rgb" 60 40 "$WIDTH")

    xdotool mousemove --window "$wid" 100 $((STRIP / 2)) click 1
    wait_pixel "$wid" 60 40 "!=" "$below" 10 || fail "the ウィンドウ menu did not open below its title"
    # The dialog is known by its title bar (the active title colour).
    xdotool mousemove --window "$wid" 120 96 click 1
    wait_pixel "$wid" 300 110 "==" 294a7a 10 || fail "the window-settings dialog was not shown"
    xdotool mousemove --window "$wid" 660 476 click 1
    wait_pixel "$wid" 300 110 "!=" 294a7a 10 || fail "キャンセル did not close the dialog"
    wait_pixel "$wid" 60 40 "==" "$below" 10 || fail "the picture did not come back after the dialog"

    xdotool mousemove --window "$wid" 16 $((STRIP / 2)) click 1
    wait_pixel "$wid" 30 40 "!=" "$below" 10 || fail "the 終了 menu did not open below its title"
    xdotool mousemove --window "$wid" 40 $((STRIP + 28)) click 1
    wait_exit 20 || fail "choosing ゲームの終了 did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
    grep -q "message box" "$work/run.log" && fail "a message was shown on the way out"
    [[ -s "$dir/Save/config.xml" ]] || fail "config.xml was not written"
    ;;
window_size_slider)
    # The window-settings dialog's size page: a click on the size slider
    # resizes the window while the dialog stays drawn, and play goes on.
    start_at_text_page slider
    open_window_settings "$wid" || fail "the window-settings dialog was not shown"
    keep_shot window_settings
    # The second tab, "ウィンドウ設定", then the slider a third of its way
    # (larger than the half of the 1920 x 1080 original the window starts at),
    # once the page has changed and come to rest.
    shot "$wid" "$work/page.rgb" || fail "no screenshot"
    player_click "$wid" 520 138
    wait_change "$wid" "$work/page.rgb" 10 || fail "the size tab did not open its page"
    keep_shot window_size_page
    player_click "$wid" 415 214
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || fail "the program ended when the slider was clicked"
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        ((WIDTH > 960)) && break
        sleep 0.2
    done
    ((WIDTH > 960)) || fail "the slider did not resize the window (${WIDTH}x${HEIGHT})"
    wait_pixel "$wid" 300 110 "==" 294a7a 10 || fail "the dialog is not drawn after the resize"
    keep_shot window_resized
    # A click the busy dialog loses is made again, held as a player's.
    for try in 1 2 3; do
        player_click "$wid" 660 476
        wait_pixel "$wid" 300 110 "!=" 294a7a 10 && break
    done
    wait_pixel "$wid" 300 110 "!=" 294a7a 1 || fail "キャンセル did not close the dialog"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
    ;;
message_boxes)
    # Message boxes shown to the player, drawn by the program: before the
    # main window (a lost config.xml) each in a small window of its own with
    # the keyboard, answered by Enter and by Escape; then one inside the main
    # window (the report of a changed full-screen setting), answered by Enter.
    dir=$(make_game boxes)
    rm "$dir/Save/config.xml"
    (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/run.log" 2>&1 &
    pid=$!
    for answer in Return Escape; do
        box=$(wait_small_box) || fail "no message box came before the main window ($answer)"
        # Its title bar is drawn inside it, the text below.
        wait_pixel "$box" 20 10 "==" 294a7a 10 || fail "the message box was not drawn ($answer)"
        keep_shot "message_box_$answer"
        shot "$box" "$work/box.rgb" || fail "no screenshot"
        ink=$(od -An -v -tx1 -w3 -j $((40 * WIDTH * 3)) -N $((16 * WIDTH * 3)) "$work/box.rgb" |
            sort | uniq | wc -l)
        ((ink > 3)) || fail "the message box shows no text ($answer)"
        xdotool key "$answer"
        for _ in $(seq 50); do
            xdotool getwindowname "$box" >/dev/null 2>&1 || break
            sleep 0.1
        done
        xdotool getwindowname "$box" >/dev/null 2>&1 && fail "$answer did not answer the message box"
    done
    wid=$(wait_window) || fail "the main window did not appear after the boxes"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    cp "$game/Save/config.xml" "$dir/Save/config.xml"
    (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/second.log" 2>&1 &
    pid=$!
    wid=$(wait_window) || fail "the main window did not appear"
    skip_movie "$wid"
    pass_title "$wid" "$dir" || fail "the title was never shown"
    burst_scene "$wid" first 60 >/dev/null || fail "the first scene was never shown"
    # Window settings: "横幅に合わせて表示", then OK, which reports the change.
    open_window_settings "$wid" || fail "the window-settings dialog was not shown"
    player_click "$wid" 296 324
    sleep 0.3
    player_click "$wid" 568 476
    wait_pixel "$wid" 220 215 "==" 294a7a 10 || fail "the report was not drawn inside the main window"
    keep_shot message_box_in_window
    [[ $(xdotool search --onlyvisible --name "." 2>/dev/null | wc -l) == 1 ]] ||
        fail "the report came in a window of its own"
    xdotool key Return
    wait_pixel "$wid" 220 215 "!=" 294a7a 10 || fail "Enter did not answer the report"
    wait_pixel "$wid" 300 110 "!=" 294a7a 10 || fail "the window-settings dialog did not close"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
full_screen_menu_at_rest)
    # The game rests on its text page: switched to full screen there, the
    # menu opens when the mouse reaches the picture's top.
    start_at_text_page fullrest
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key alt+Return
    wait_geometry "$wid" "*,* 2048x1536" 10 || fail "full screen is ${WIDTH}x${HEIGHT}"
    xdotool mousemove 1000 800
    sleep 0.2
    xdotool mousemove 1000 192
    wait_pixel "$wid" 1500 202 "==" 242424 15 || fail "the full-screen menu did not open at the resting page"
    keep_shot full_screen_menu_at_rest
    xdotool mousemove 1000 800
    wait_pixel "$wid" 1500 202 "!=" 242424 15 || fail "the full-screen menu did not close"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
menu_hover)
    # At the resting text page nothing new is composed: the strip is drawn
    # again by itself when the pointer comes onto a title (highlighted) and
    # when it leaves the strip (the highlight goes).
    start_at_text_page hover
    xdotool mousemove --window "$wid" 500 300
    sleep 0.5
    shot "$wid" "$work/plain.rgb" || fail "no screenshot"
    plain=$(pixel "$work/plain.rgb" 56 3 "$WIDTH")
    xdotool mousemove --window "$wid" 100 $((STRIP / 2))
    wait_pixel "$wid" 56 3 "!=" "$plain" 5 || fail "the title under the pointer was not highlighted"
    xdotool mousemove --window "$wid" 500 300
    wait_pixel "$wid" 56 3 "==" "$plain" 5 || fail "the highlight stayed after the pointer left the strip"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
full_screen_window_manager)
    # Under a window manager (openbox), which frames the window: full screen
    # covers the screen exactly, and each round trip puts the window back
    # where it was.
    command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
    openbox >"$work/openbox.log" 2>&1 &
    wm=$!
    trap 'kill -9 ${pid:-} $wm 2>/dev/null; rm -rf "$work"' EXIT
    dir=$(make_game managed)
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    # Where the window manager has placed it: the same in two looks 0.5 s apart.
    placed=""
    for _ in $(seq 20); do
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        [[ "$X,$Y ${WIDTH}x$HEIGHT" == "$placed" ]] && break
        placed="$X,$Y ${WIDTH}x$HEIGHT"
        sleep 0.5
    done
    for round in 1 2; do
        xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
        # The window manager gives the focus back after the last round trip
        # in its own time; a key sent before that goes to no window.
        for _ in $(seq 50); do
            [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$wid" ]] && break
            sleep 0.1
        done
        xdotool key alt+Return
        wait_geometry "$wid" "0,0 2048x1536" 10 ||
            fail "full screen is ${WIDTH}x$HEIGHT at $X,$Y, not the screen (round $round)"
        xdotool key alt+Return
        wait_geometry "$wid" "$placed" 10 ||
            fail "back in the window it is ${WIDTH}x$HEIGHT at $X,$Y, not $placed (round $round)"
    done
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
version_dialog_keys)
    # "ヘルプ" -> "バージョン情報": Enter closes the dialog, and so does Escape.
    start_at_text_page version
    for key in Return Escape; do
        xdotool mousemove --window "$wid" 260 $((STRIP / 2)) click 1
        sleep 0.5
        xdotool mousemove --window "$wid" 280 $((STRIP + 32)) click 1
        wait_pixel "$wid" 330 220 "==" 294a7a 10 || fail "the version dialog was not shown ($key)"
        keep_shot "version_$key"
        xdotool key "$key"
        wait_pixel "$wid" 330 220 "!=" 294a7a 10 || fail "$key did not close the version dialog"
    done
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
title)
    # After the opening movie the title: the main menu fades in over the
    # title picture, "つづきから" and "ロード" in their disabled pictures (no
    # save yet); "はじめから" leads into the story's first scene.
    dir=$(make_game title)
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    skip_movie "$wid"
    xdotool mousemove --window "$wid" 5 $((STRIP + 5))
    at=$(design_to_window 600 484 "$dir" "$wid")
    wait_near "$wid" ${at% *} ${at#* } 1c2d4f 14 60 || fail "the title's start button was never shown"
    sleep 0.5
    shot "$wid" "$work/title.rgb" || fail "no screenshot"
    keep_shot title
    # The disabled plates are lighter (greyer) than the start button's.
    at=$(design_to_window 600 484 "$dir" "$wid")
    start_plate=$(pixel "$work/title.rgb" ${at% *} ${at#* } "$WIDTH")
    for button in 1 2; do
        at=$(design_to_window 600 $((484 + 92 * button)) "$dir" "$wid")
        now=$(pixel "$work/title.rgb" ${at% *} ${at#* } "$WIDTH")
        ((16#${now:0:2} >= 16#${start_plate:0:2} + 12)) ||
            fail "button $button is not disabled ($now beside $start_plate)"
    done
    pass_title "$wid" "$dir" || fail "the title did not take the start"
    # The first scene rests five seconds; a slow poll may find the second.
    burst_scene "$wid" first 30 >/dev/null || wait_scene "$wid" second 30 >/dev/null ||
        fail "the story did not follow the title"
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
opening_movie)
    # The opening movie shows as its own decoded first frame, scaled to the
    # window (the same picture the whole movie long); a right click skips it
    # long before its five seconds are over, and the first scene follows.
    # The frame is decoded before the start at the picture's stored size, and
    # the screenshots are taken back to back: the movie is short.
    dir=$(make_game movie)
    movie_size=$(sed -n '/<Window>/,/<\/Window>/s:.*<\(Width\|Height\)>\(.*\)</.*:\2:p' "$dir/Save/config.xml" |
        paste -sd x)
    ffmpeg -loglevel error -y -i "$movie" -frames:v 1 -vf "scale=$movie_size" \
        -f rawvideo -pix_fmt rgb24 "$work/movie.rgb" || fail "the movie cannot be decoded here"
    # Whether the last screenshot is (>= 30 dB) or is no longer (< 20 dB) the
    # decoded frame, by its peak signal to noise; keeps it in psnr.
    movie_is() {
        [[ ${WIDTH}x$HEIGHT == "$movie_size" ]] || fail "the picture is ${WIDTH}x$HEIGHT, not $movie_size"
        psnr=$("$screenshot" psnr "$work/shot.rgb" "$work/movie.rgb") || return 1
        [[ $psnr == inf ]] && { [[ $1 == shown ]]; return; }
        if [[ $1 == shown ]]; then
            awk "BEGIN { exit !($psnr >= 30) }"
        else
            awk "BEGIN { exit !($psnr < 20) }"
        fi
    }
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    psnr=""
    burst_until "$wid" 10 "$STRIP" movie_is shown || fail "the movie was never shown (last $psnr dB)"
    echo "the movie's frame on screen: $psnr dB"
    # The skip input is the right button held, as a player's click holds it;
    # the movie must be gone in a screenshot taken within 3 s of the press.
    xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT / 2)) mousedown 3
    deadline_in clicked 0
    sleep 0.3
    xdotool mouseup 3
    burst_until "$wid" 3 "$STRIP" movie_is gone || fail "a right click did not skip the movie (last $psnr dB)"
    echo "the movie was gone $(((shot_us - clicked) / 1000)) ms after the press"
    ((shot_us - clicked < 3000000)) || fail "a right click did not skip the movie within 3 s"
    pass_title "$wid" "$dir" || fail "the title was never shown"
    seen=$(burst_scene "$wid" first 30) || { keep_shot movie_first_missed; fail "the first scene did not follow the movie ($seen)"; }
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
screenshots)
    # The first scene once both characters have walked on and faded in, then
    # the second scene after the cross-fade, each equal to the frame composed
    # here from the same pictures, then the text page and the language page.
    dir=$(make_game shots)
    start_past_title "$dir"
    burst_scene "$wid" first 30 || fail "the first scene was never shown as composed"
    wait_scene "$wid" second 30 || fail "the second scene was never shown as composed"
    # A click ends the second scene's rest (the text page's rest does not
    # follow at once, so the click cannot reach it).
    click_through "$wid" text || fail "a click did not bring the text page"
    # The text page over the second scene: the scene as composed around the
    # text, ink in every glyph and ruby cell.
    wait_scene "$wid" text 30 || fail "the text page was never shown with all its glyphs"
    # Then the language page: its lines come from the language tables, laid
    # out by the engine in outlined glyphs.
    wait_scene "$wid" language 40 || fail "the language page was never shown with all its glyphs"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
one_click_one_page)
    # One click on the text page, held as a player's click holds it (the
    # script goes on at the press, long before the release), goes on to the
    # language page only; so does one press of Enter: screenshots taken back
    # to back from the text page's end show the language page before the
    # story's first page, and it rests its own eight seconds. An input made
    # while the music still fades (1.5 s after the page) is not for the
    # page's rest: it is made again while the text page shows.
    language_or_story() {
        judge "$work/shot.rgb" language >/dev/null && { seen=language; return 0; }
        judge "$work/shot.rgb" story_full >/dev/null && { seen=story_full; return 0; }
        return 1
    }
    for input in click key; do
        start_at_text_page "one_$input"
        for try in $(seq 8); do
            scene_gone "$wid" text && break
            if [[ $input == click ]]; then
                short_press "$wid" 480 $((STRIP + 100))
            else
                xdotool keydown Return
                step "Enter down"
                sleep 0.3
                xdotool keyup Return
            fi
            until_true 3 scene_gone "$wid" text && break
        done
        seen=""
        burst_until "$wid" 30 "$STRIP" language_or_story || fail "nothing followed the text page ($input)"
        [[ $seen == language ]] || { keep_shot "one_${input}_skipped"; fail "one $input went past the language page"; }
        keep_shot "one_${input}_language"
        language_at=$shot_us
        wait_scene "$wid" story_full 40 >/dev/null || fail "the story's first page did not follow the language page"
        ((shot_us - language_at >= 4000000)) ||
            fail "the language page went after $(((shot_us - language_at) / 1000)) ms without an input ($input)"
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program"
    done
    ;;
choice)
    # The text page goes on at a click; after the story's pages the game
    # offers its choice of three: the plates over the second scene as
    # composed (their Japanese labels left to the kept screenshot), an auto
    # save made before them, then a click on the second plate takes its
    # branch.
    start_at_text_page choice
    # A click ends the text page's rest (which follows the 1.5 s the music
    # takes to fade): the page goes long before its fifteen seconds are over,
    # timed from the screenshot that showed it to the first that no longer
    # did (from the end of the one that showed it to the start of the other:
    # taking a screenshot is slow on a loaded machine). Each click is held
    # until a screenshot shows the page gone (a click during the fade is not
    # for the rest), for up to 3 s, then made again.
    shown=$shot_end_us
    for _ in $(seq 20); do
        player_click "$wid" 480 $((STRIP + 100)) scene_gone "$wid" text
        until_true 2 scene_gone "$wid" text && break
    done
    ((shot_us - shown < 12000000)) ||
        fail "the text page rested $(((shot_us - shown) / 1000)) ms in spite of the clicks"
    kill -0 "$pid" 2>/dev/null || fail "the program ended at the text page"
    read_to_choice "$wid" || { keep_shot choice_missed; fail "the choice was never shown as composed"; }
    keep_shot choice
    # The auto save is written once the plates have faded in, a moment after
    # they are seen whole.
    wait_file "$dir/Save/FLAG101" 60 || fail "no auto save was made before the choice"
    player_click "$wid" 480 $((STRIP + 190))
    wait_scene "$wid" harbour 30 >/dev/null || fail "the second plate did not take its branch"
    keep_shot choice_branch
    ! grep -q "message box" "$work/run.log" || fail "a message box was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
window_larger_than_screen)
    # A stored window size larger than the screen (2048 x 1536): the window
    # comes up inside the screen and the picture is scaled into it.
    dir=$(make_game large)
    sed -i 's:<Width>960</Width>:<Width>2560</Width>:; s:<Height>540</Height>:<Height>1440</Height>:' \
        "$dir/Save/config.xml"
    grep -q "<Width>2560</Width>" "$dir/Save/config.xml" || fail "the size was not stored"
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    ((WIDTH <= 2048 && HEIGHT <= 1536)) || fail "the window is ${WIDTH}x${HEIGHT}, larger than the screen"
    # The title's start button's plate at its place scaled into the window.
    xdotool mousemove --window "$wid" 5 $((STRIP + 5))
    at=$(design_to_window 600 484 "$dir" "$wid")
    wait_near "$wid" ${at% *} ${at#* } 1c2d4f 14 60 || fail "the title was not shown scaled into the window"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
term_while_waiting)
    # The first scene rests in a five-second script wait: SIGTERM is answered
    # at once, not when the wait ends.
    dir=$(make_game waiting)
    start_past_title "$dir"
    burst_scene "$wid" first 30 >/dev/null || fail "the first scene was never shown"
    t0=$(date +%s%N)
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ms=$((($(date +%s%N) - t0) / 1000000))
    [[ $status == 0 ]] || fail "exit code $status after SIGTERM"
    echo "SIGTERM during a script wait answered after $ms ms"
    ((ms < 2000)) || fail "SIGTERM during a script wait was answered after $ms ms"
    [[ -s "$dir/Save/config.xml" ]] || fail "config.xml was not written"
    # Minimised with no window manager, SIGTERM still ends the program.
    start "$dir" "$work/minimised.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    xdotool mousemove --window "$wid" 100 $((STRIP / 2)) click 1
    sleep 0.5
    xdotool mousemove --window "$wid" 120 29 click 1
    sleep 1
    kill -TERM "$pid"
    wait_exit 10 || fail "SIGTERM while minimised did not end the program"
    [[ $status == 0 ]] || fail "exit code $status after SIGTERM while minimised"
    [[ $(xml_value "$dir/Save/config.xml" Status) == 3 ]] || fail "the window was not minimised"
    ;;
term_at_start_box)
    # SIGTERM while a start-up message box waits for its OK ends the program
    # at once, with no answer to the box: the boxes of a lost config.xml and
    # of a damaged one (before the main window is made) and of a damaged
    # system flag file (the start script's, before it shows the main
    # window), each in a window of its own.
    for broken in lost damaged flags; do
        dir=$(make_game "term_$broken")
        case $broken in
            lost) rm "$dir/Save/config.xml" ;;
            damaged) echo "garbage <<" >"$dir/Save/config.xml" ;;
            flags) truncate -s 1000 "$dir/Save/FLAG000" ;;
        esac
        (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/$broken.log" 2>&1 &
        pid=$!
        box=$(wait_small_box) || fail "no message box came ($broken)"
        wait_pixel "$box" 20 10 "==" 294a7a 10 || fail "the message box was not drawn ($broken)"
        t0=$(date +%s%N)
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program while the box was up ($broken)"
        ms=$((($(date +%s%N) - t0) / 1000000))
        [[ $status == 0 ]] || fail "exit code $status after SIGTERM ($broken)"
        echo "SIGTERM with the start-up box up ($broken) answered after $ms ms"
        ((ms < 5000)) || fail "SIGTERM with the box up was answered after $ms ms ($broken)"
        [[ $(count_windows) == 0 ]] || fail "a window stayed after SIGTERM ($broken)"
    done
    ;;
read_page_kept)
    # Read the text page and quit with Alt+F4: the read-text record and the
    # system flag file are written. The next start reads both back: the
    # page counts as read (message 0 gives message 1) and the kept byte flag
    # is set (message 2), which its own quit writes out again.
    dir=$(make_game read)
    no_exit_confirmation "$dir"
    start_past_title "$dir" "$work/first.log"
    click_through "$wid" text || fail "the text page was never shown"
    sleep 1
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key alt+F4
    wait_exit 20 || fail "Alt+F4 did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
    [[ -f "$dir/Save/FLAG000" ]] || fail "the system flag file was not written"
    record=$(od -An -tx1 "$dir/Save/onemes.dat" 2>/dev/null | tr -d ' \n')
    [[ $record == 80 ]] || fail "the read-text record is '$record', not 80"
    start "$dir" "$work/second.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    sleep 0.5
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key alt+F4
    wait_exit 20 || fail "Alt+F4 did not end the second run"
    [[ $status == 0 ]] || fail "exit code $status"
    record=$(od -An -tx1 "$dir/Save/onemes.dat" | tr -d ' \n')
    [[ $record == e0 ]] || fail "after the second start the record is '$record', not e0"
    grep -q "message box" "$work/first.log" "$work/second.log" && fail "a message was shown"
    ;;
startup_single_instance)
    dir=$(make_game one)
    start "$dir" "$work/first.log"
    wid=$(wait_window) || fail "the main window did not appear"
    # The client area of the configured window size, with the menu strip above it.
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [[ "$WIDTH" == 960 && "$HEIGHT" == 560 ]] || fail "window is ${WIDTH}x${HEIGHT}, not 960x560"
    xwd -silent -id "$wid" >"$work/shot.xwd" || fail "no screenshot"
    [[ -s "$work/shot.xwd" ]] || fail "empty screenshot"
    # A second start in the same game ends at once with no window and no
    # box: one line on the terminal says that the game already runs, and
    # the exit code is 0 (no failure). Its standard output stays empty.
    (cd "$dir" && timeout 20 ./tavrosel_re) >"$work/second.out" 2>"$work/second.log"
    second=$?
    [[ $second == 0 ]] || fail "the second instance ended with $second"
    grep -q "message box" "$work/second.log" && fail "the second instance showed a message"
    [[ $(cat "$work/second.log") == 'start-up: "tavrosel_re sample" is already running; this copy ends' ]] ||
        fail "the second instance did not say that the game already runs: $(cat "$work/second.log")"
    [[ -s "$work/second.out" ]] && fail "the second instance wrote to its standard output"
    [[ $(count_windows) == 1 ]] || fail "more than one main window"
    kill -0 "$pid" 2>/dev/null || fail "the first instance ended"
    # The window can be up before its first frame is shown.
    for _ in $(seq 100); do
        first_frame=$(sed -n 's/.*first frame shown after \([0-9]*\) ms.*/\1/p' "$work/first.log")
        [[ -n "$first_frame" ]] && break
        sleep 0.2
    done
    [[ -n "$first_frame" ]] || fail "no frame was shown"
    echo "start-up of the sample game to its first shown frame: $first_frame ms"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $status == 0 ]] || fail "exit code $status after SIGTERM"
    [[ -s "$dir/Save/config.xml" ]] || fail "config.xml was not written"
    ;;
accelerator_and_quit)
    dir=$(make_game acc)
    no_exit_confirmation "$dir"
    before=$(xml_value "$dir/Save/config.xml" AutoRead)
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    sleep 0.3
    # F1 toggles the automatic reading; Alt+F4 asks to quit.
    xdotool key F1
    sleep 0.5
    xdotool key alt+F4
    wait_exit 20 || fail "Alt+F4 did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
    after=$(xml_value "$dir/Save/config.xml" AutoRead)
    [[ "$before" == 0 && "$after" == 1 ]] || fail "AutoRead went from '$before' to '$after'"
    ;;
missing_config)
    dir=$(make_game noconfig)
    rm "$dir/Save/config.xml"
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    grep -q "message box.*: $dir/Save/ " "$work/run.log" || fail "no message with the save folder"
    grep -q "config.xml load error." "$work/run.log" || fail "no config.xml load error message"
    # The defaults: the window of the original screen size (1920 x 1080).
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [[ "$WIDTH" == 1920 ]] || fail "window width $WIDTH is not the default 1920"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $status == 0 ]] || fail "exit code $status after SIGTERM"
    [[ -s "$dir/Save/config.xml" ]] || fail "config.xml was not written anew"
    # Written from the defaults: every key, and UTF-8 declared as UTF-8.
    head -c 45 "$dir/Save/config.xml" | grep -q 'encoding="UTF-8"' || fail "the declared encoding is not UTF-8"
    for key in MesWnd CharVoice Dialog BackLogMode Original Full StartUp R18; do
        grep -q "<$key>" "$dir/Save/config.xml" || fail "the written config.xml has no $key"
    done
    [[ -e "$dir/Save/config.xml.bad" ]] && fail "a missing file was kept as broken"
    ;;
broken_config)
    # A config.xml cut short is kept as config.xml.bad before the defaults
    # replace it; a second failure is kept as config.xml.bad.2 and does not
    # replace the first copy. The
    # message is in the defaults' language: the system's, read as the game
    # reads it (English on a system that is not Chinese).
    dir=$(make_game brokenconfig)
    head -c 60 "$dir/Save/config.xml" >"$work/cut.xml"
    cp "$work/cut.xml" "$dir/Save/config.xml"
    for run in 1 2; do
        LC_ALL=C.UTF-8 start "$dir" "$work/run$run.log"
        wid=$(wait_window) || fail "the main window did not appear (run $run)"
        grep -q "so the settings were reset to their defaults" "$work/run$run.log" ||
            fail "no message that the settings were reset"
        # The kept file is named as the player finds it beside the game.
        kept=Save/config.xml.bad
        ((run == 2)) && kept=$kept.2
        grep -qE "^${kept//./\\.}( |$)" "$work/run$run.log" ||
            fail "the message does not name the kept file $kept (run $run)"
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program"
        cmp -s "$work/cut.xml" "$dir/Save/config.xml.bad" || fail "the broken file was not kept (run $run)"
        grep -q "<MesWnd>" "$dir/Save/config.xml" || fail "config.xml was not written from the defaults"
        echo "garbage" >"$dir/Save/config.xml"
    done
    [[ $(<"$dir/Save/config.xml.bad.2") == garbage ]] || fail "the second broken file was not kept"
    ;;
broken_files)
    # Broken files a game maker or a player meets, each told in one message.
    # A config.xml that cannot be read: one box, drawn by the program, that
    # says the settings were reset and where the broken file is kept.
    dir=$(make_game brokenfiles)
    echo "garbage <<" >"$dir/Save/config.xml"
    (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/config.log" 2>&1 &
    pid=$!
    box=$(wait_small_box) || fail "no message box came for the broken config.xml"
    wait_pixel "$box" 20 10 "==" 294a7a 10 || fail "the message box was not drawn"
    keep_shot broken_config_box
    shot "$box" "$work/box.rgb" || fail "no screenshot"
    ink=$(od -An -v -tx1 -w3 -j $((40 * WIDTH * 3)) -N $((40 * WIDTH * 3)) "$work/box.rgb" |
        sort | uniq | wc -l)
    ((ink > 3)) || fail "the message box shows no text"
    xdotool key Return
    wid=$(wait_window) || fail "the main window did not appear after the box"
    # No second box: the main window is the only window.
    [[ $(count_windows) == 1 ]] || fail "another message box came for the broken config.xml"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ -e "$dir/Save/config.xml.bad" ]] || fail "the broken config.xml was not kept"
    # Voices whose files are broken (every Ogg page's mark spoilt), in a game
    # whose player reads English: the first voiced page shows one box inside
    # the main window (its words, English and naming the voice, are in the
    # kept screenshot); once answered the page shows whole with no second box
    # over it.
    make_game_at brokenvoice story.mes
    sed -i 's:<Language>3</Language>:<Language>0</Language>:' "$dir/Save/config.xml"
    grep -q "<Language>0</Language>" "$dir/Save/config.xml" || fail "the language was not set"
    perl -pi -e 's/OggS/XggS/g' "$dir/voice.arc"
    (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/voice.log" 2>&1 &
    pid=$!
    wid=$(wait_window) || fail "the main window did not appear (voice)"
    wait_scene "$wid" story_full 30 || fail "the first page was never shown whole"
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 1
    # The box is centred in the window, its height that of its text: its
    # title bar is found down the column x 300.
    deadline=$((SECONDS + 20)) bar=""
    while [[ -z "$bar" ]] && ((SECONDS < deadline)); do
        sleep 0.2
        shot "$wid" "$work/shot.rgb" || continue
        for ((y = 120; y < 360; y += 3)); do
            [[ $(pixel "$work/shot.rgb" 300 $y "$WIDTH") == 294a7a ]] && { bar=$y; break; }
        done
    done
    [[ -n "$bar" ]] || fail "no message box was drawn for the broken voice"
    wait_still "$wid" 10
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot broken_voice_box
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key Return
    wait_pixel "$wid" 300 "$bar" "!=" 294a7a 10 || fail "Enter did not answer the message"
    wait_scene "$wid" story_next 20 || fail "the voiced page did not show after the message"
    keep_shot broken_voice_page
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    # A script archive too short for its header is named as such; the
    # program ends with 1.
    dir=$(make_game shortarchive)
    head -c 3 "$dir/script.arc" >"$work/cut.arc"
    cp "$work/cut.arc" "$dir/script.arc"
    start "$dir" "$work/archive.log"
    wait_exit 30 || fail "the program did not end by itself (archive)"
    [[ $status == 1 ]] || fail "exit code $status after a broken script archive"
    grep -q "アーカイブのヘッダー情報が読み込めません" "$work/archive.log" ||
        fail "the message does not say the archive is broken"
    told=$(grep -c "^\[message box\]" "$work/archive.log")
    [[ $told == 1 ]] || fail "$told messages for the broken script archive"
    # A start script whose code runs out: one message, then the program ends
    # with 1.
    make_game_at runsout runsout.mes
    printf '\0\0\0\0\0\0\0\0\x32\0\0\0\x01' >"$dir/runsout.mes"
    start "$dir" "$work/script.log"
    wait_exit 30 || fail "the program did not end by itself (script)"
    [[ $status == 1 ]] || fail "exit code $status after a script ran out of code"
    grep -q "runsout.mes(0)" "$work/script.log" || fail "the message does not name the script"
    told=$(grep -c "^\[message box\]" "$work/script.log")
    [[ $told == 1 ]] || fail "$told messages for a script that ran out of code"
    ;;
unwritable_config)
    # config.xml cannot be written at exit: the player is told once.
    dir=$(make_game unwritable)
    no_exit_confirmation "$dir"
    mkdir "$dir/Save/config.xml.tmp"
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    sleep 0.3
    xdotool key alt+F4
    wait_exit 20 || fail "Alt+F4 did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
    told=$(grep -c "設定ファイルを保存できませんでした" "$work/run.log")
    [[ $told == 1 ]] || fail "the player was told $told times that the settings were not saved"
    ;;
failed_object)
    dir=$(make_game broken)
    rm "$dir/script.arc"
    start "$dir" "$work/run.log"
    wait_exit 30 || fail "the program did not end by itself"
    [[ $status != 0 ]] || fail "a failed start ended with exit code 0"
    grep -q "ファイルが見つかりません" "$work/run.log" || fail "no message naming the failure"
    grep -q "script.arc" "$work/run.log" || fail "the message does not name the missing archive"
    grep -qi "terminate" "$work/run.log" && fail "the program was terminated"
    [[ -s "$dir/Save/config.xml" ]] || fail "config.xml was not written"
    ;;
exit_without_confirmation)
    dir=$(make_game noconfirm)
    no_exit_confirmation "$dir"
    touch -d "2000-01-01" "$dir/Save/config.xml"
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    sleep 0.3
    xdotool key alt+F4
    wait_exit 20 || fail "Alt+F4 did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
    grep -q "message box" "$work/run.log" && fail "a message was shown on the way out"
    [[ -n $(find "$dir/Save/config.xml" -newermt "2001-01-01") ]] || fail "config.xml was not written"
    [[ $(xml_value "$dir/Save/config.xml" Enable) == 0 ]] || fail "the switched-off confirmation was not kept"
    ;;
full_screen_toggle)
    dir=$(make_game full)
    start "$dir" "$work/first.log"
    wid=$(wait_window) || fail "the main window did not appear"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    sleep 0.3
    xdotool key alt+Return
    wait_geometry "$wid" "0,0 2048x1536" 10 ||
        fail "full screen is ${WIDTH}x${HEIGHT} at $X,$Y, not the screen 2048x1536"
    # The picture (2048x1152) starts at row 192. The menu opens as a strip
    # along its top when the mouse reaches it, and closes when the mouse
    # goes down again.
    xdotool mousemove 1000 800
    sleep 0.2
    xdotool mousemove 1000 192
    wait_pixel "$wid" 1500 202 "==" 242424 15 || fail "the full-screen menu did not open at the picture's top"
    xdotool mousemove 1000 800
    wait_pixel "$wid" 1500 202 "!=" 242424 15 || fail "the full-screen menu did not close"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $(xml_value "$dir/Save/config.xml" Status) == 2 ]] || fail "full screen was not recorded"
    # The next start comes back in full screen; Alt+Enter returns to the window.
    start "$dir" "$work/second.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    wait_geometry "$wid" "*,* 2048x1536" 10 || fail "the second start is ${WIDTH}x${HEIGHT}, not full screen"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    sleep 0.3
    xdotool key alt+Return
    wait_geometry "$wid" "*,* 960x560" 10 || fail "back in the window it is ${WIDTH}x${HEIGHT}, not 960x560"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $(xml_value "$dir/Save/config.xml" Status) == 1 ]] || fail "the window was not recorded"
    ;;
sound)
    # The sample game heard through the null output, which writes the loudest
    # sample of every 100 ms to a file: the opening movie's tone for its five
    # seconds, a moment of silence, the music from the first scene on,
    # longer than its 8 s (so through its "smpl" loop) until it fades out at
    # the text page, a moment of silence, the voice for about two seconds,
    # then silence. L is loud, Z silent, M in between (fades).
    dir=$(make_game sound)
    levels=$work/levels.txt
    SDL_AUDIODRIVER=none TAVROSEL_SOUND_LEVELS=$levels start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    pass_title "$wid" "$dir" || fail "the title was never shown"
    # Between the movie and the music the title's decide sound may be heard.
    # A loaded machine can starve the sound for a moment: a loud stretch may
    # drop out for up to three readings (0.3 s) between its loud readings.
    heard='^[ZM]*L([ZM]{0,3}L){44,59}[LM]*Z{2,}([LM]{1,6}Z+)?[ZM]*L([ZM]{0,3}L){119,}[LM]*Z{2,}[ZM]*L([ZM]{0,3}L){14,34}[LM]*Z{20,}$'
    deadline=$((SECONDS + 90))
    seq=""
    while ((SECONDS < deadline)); do
        sleep 1
        seq=$(awk '{ s = s ($2 > 100 ? "L" : $2 == 0 ? "Z" : "M") } END { print s }' "$levels" 2>/dev/null)
        [[ $seq =~ $heard ]] && break
    done
    [[ $seq =~ $heard ]] || fail "not heard as expected (100 ms each): $seq"
    echo "heard (100 ms each): $seq"
    grep -q "null output" "$work/run.log" || fail "the null output was not used"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
button_bar)
    # The story pages on the 1920 x 1080 screen (started on their own, as the
    # story case does). The pointer over the auto button brings its help
    # balloon above the button, with the help text in it; the quick save on
    # the first page, a click to the second page, then the quick load brings
    # the first page back.
    start_story bar
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown whole"
    # Pixels of the window's shot in the design rectangle $2 $3 $4 $5 that are
    # near-white (ink) or near the balloon's fill, counted by kind ($1).
    count() {
        local kind=$1 x0=$(($2 / 2)) y0=$(($3 / 2 + STRIP)) w=$(($4 / 2)) h=$(($5 / 2)) y n=0
        for ((y = y0; y < y0 + h; ++y)); do
            n=$((n + $(od -An -v -tu1 -w3 -j $(((y * WIDTH + x0) * 3)) -N $((w * 3)) "$work/shot.rgb" |
                awk -v k="$kind" '{ w = $1 >= 200 && $2 >= 200 && $3 >= 200
                    f = $1 <= 40 && $2 >= 16 && $2 <= 48 && $3 >= 36 && $3 <= 72
                    n += k == "ink" ? w : f } END { print n + 0 }')))
        done
        echo $n
    }
    # The auto button's balloon: 398 x 86 from (553, 930); its text box of
    # thirteen wide characters from (583, 960), 338 x 26.
    balloon=(553 930 398 86) text=(583 960 338 26)
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    [[ $(count ink "${text[@]}") -lt 20 ]] || fail "the help text shows before the pointer is over a button"
    read -r mx my < <(at 752 1040)
    xdotool mousemove --window "$wid" "$mx" "$my"
    shown=""
    for _ in $(seq 50); do
        shot "$wid" "$work/shot.rgb" || continue
        fill=$(count fill "${balloon[@]}") ink=$(count ink "${text[@]}")
        ((fill > 1500 && ink > 40)) && { shown=1; break; }
        sleep 0.2
    done
    [[ -n "$shown" ]] || fail "no help balloon over the auto button (fill $fill, ink $ink)"
    keep_shot help_balloon

    # Quick save on the first page, then on to the second page.
    design_click 368 1040
    wait_file "$dir/Save/SaveData201.dat" 60
    [[ -f "$dir/Save/FLAG201" && -f "$dir/Save/SaveData201.dat" ]] || fail "the quick save wrote no slot 201"
    # The click after the save is done (a click during it is dropped).
    sleep 1
    advance_story 1 2
    # Quick load: the first page again (no name on its plate).
    design_click 624 1040
    # Away from the bar, which would show the button under the pointer lit and its help.
    xdotool mousemove --window "$wid" $(at 960 200)
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the quick load did not bring the first page back"
    keep_shot quick_load
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
backlog)
    # The story read on to its fifth page; the wheel opens the backlog over it
    # (the three newest pages with their speakers). A page back shows the
    # oldest; the second page's resume button and the confirmation's はい bring
    # the story back to that page, and a click goes on to the third.
    start_story backlog
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown whole"
    advance_story 1 5
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 4
    # The scroll thumb in its track (nearly the whole track with four pages).
    read -r tx ty < <(at 1532 500)
    wait_pixel "$wid" "$tx" "$ty" == b8c8f0 15 || fail "the wheel did not open the backlog"
    wait_still "$wid" 10 || fail "the backlog never came to rest"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot backlog
    # The top block's page starts with "「", which hangs one cell left of
    # the text (design x 157 to 197): it is shown whole.
    read -r bx by < <(at 157 114)
    bright_in_box "$work/shot.rgb" "$WIDTH" "$bx" "$by" $((bx + 20)) $((by + 24)) ||
        fail "the opening bracket left of the text is not shown"
    # A page back: the blocks show pages 1 to 3; the second page's resume,
    # once they show.
    design_click 1729 347
    wait_change "$wid" "$work/shot.rgb" 10 || fail "a page back did not turn the backlog"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot backlog_page_back
    design_click 72 422
    answer_yes || fail "the resume button asked nothing"
    wait_scene "$wid" story_page2 30 >/dev/null || fail "the resume did not bring the second page back"
    keep_shot backlog_resumed
    advance_story 2 3
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
maker_paths)
    # The paths of a game's own scripts that the story pages do not take
    # (maker_paths.mes, the text revealed at 150 ms a character): the page
    # written straight after a choice shows in the message window, a page
    # resumed from the backlog by a script that does not refresh the window
    # shows alone, and a voiced page in auto mode is revealed a character at
    # a time while its voice plays and turns once the voice has ended.
    make_game_at maker_paths maker_paths.mes \
        "<MesWnd><Speed>0</Speed></MesWnd><Dialog><03><Enable>0</Enable></03></Dialog>"
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    # Cell $2 of line $1 of the window's text (40 x 52 design pixels from
    # 220, 880), in window pixels: "x0 y0 x1 y1".
    cell() { echo $((110 + 20 * $2 + 1)) $((STRIP + 440 + 26 * ($1 - 1) + 1)) $((110 + 20 * $2 + 19)) $((STRIP + 440 + 26 * $1 - 1)); }
    # Ink in cell $2 of line $1 of the last shot; in none of cells $2 to $3
    # (dark).
    lit() { bright_in_box "$work/shot.rgb" "$WIDTH" $(cell "$1" "$2"); }
    dark() {
        local x0 y0 x1 y1
        read -r x0 y0 _ _ < <(cell "$1" "$2")
        read -r _ _ x1 y1 < <(cell "$1" "$3")
        ! bright_in_box "$work/shot.rgb" "$WIDTH" "$x0" "$y0" "$x1" "$y1"
    }
    # Until line $1 shows a page whole: ink in cell $2 (its closing "。"),
    # none in cells $3 to $4; up to $5 seconds.
    wait_page() {
        local deadline=$((SECONDS + $5))
        while ((SECONDS < deadline)); do
            kill -0 "$pid" 2>/dev/null || return 1
            shot "$wid" "$work/shot.rgb" && lit "$1" "$2" && dark "$1" "$3" "$4" && return 0
            sleep 0.2
        done
        return 1
    }
    wait_page 1 4 6 30 30 || fail "the first page was never shown"
    # A click above the window turns the page; the choice's plates fade in
    # there (its first plate from design y 265 to 380).
    design_click 960 322
    read -r px py < <(at 960 322)
    wait_pixel "$wid" "$px" "$py" != "$(pixel "$work/shot.rgb" "$px" "$py" "$WIDTH")" 20 ||
        fail "the choice was not shown"
    last=""
    for _ in $(seq 30); do
        sleep 0.3
        shot "$wid" "$work/poll.rgb" || continue
        now=$(pixel "$work/poll.rgb" "$px" "$py" "$WIDTH")
        [[ $now == "$last" ]] && break
        last=$now
    done
    design_click 960 322
    # "選んだ道の先。" at the start of the window's text, nothing after it.
    wait_page 1 6 8 40 30 || { keep_shot maker_after_choice; fail "the page after the choice is not in the message window"; }
    keep_shot maker_after_choice
    design_click 960 200
    # "三頁目。", then the long fourth page, over which the backlog opens.
    wait_page 1 3 5 40 30 || { keep_shot maker_third; fail "the third page was not shown"; }
    design_click 960 200
    wait_page 1 18 20 40 30 || fail "the fourth page was not shown"
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 4
    read -r tx ty < <(at 1532 500)
    wait_pixel "$wid" "$tx" "$ty" == b8c8f0 15 || fail "the wheel did not open the backlog"
    # The third page's resume button (the middle block; no confirmation).
    design_click 72 422
    wait_pixel "$wid" "$tx" "$ty" != b8c8f0 15 || fail "the resume did not leave the backlog"
    wait_page 1 3 5 40 30 || { keep_shot maker_resumed; fail "the resumed third page does not show alone"; }
    keep_shot maker_resumed
    design_click 960 200
    wait_page 1 18 20 40 30 || fail "the fourth page did not follow the resumed one"
    # Auto mode on (F1): the fourth page turns, and the voiced page comes on
    # the window's second line, its 34 characters over 5 s while its voice
    # lasts 8 s.
    xdotool keydown --window "$wid" F1
    sleep 0.3
    xdotool keyup --window "$wid" F1
    deadline=$((SECONDS + 30))
    until shot "$wid" "$work/shot.rgb" && lit 2 0; do
        ((SECONDS < deadline)) || fail "the voiced page was not shown in auto mode"
        sleep 0.1
    done
    keep_shot maker_voiced
    dark 2 27 32 || fail "the voiced page was shown whole at once in auto mode"
    # Once the voice has ended the page turns by itself to "おわり。".
    wait_page 1 3 5 40 30 || fail "the voiced page did not turn when its voice ended"
    shot "$wid" "$work/shot.rgb" && dark 2 0 32 || fail "the voiced page stayed under the next"
    ! grep -q "message box" "$work/run.log" || fail "a message box was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
save_load)
    command -v xmodmap >/dev/null || { echo "SKIP: xmodmap is not installed"; exit 77; }
    # A save from the story's second page with a note typed through the
    # keyboard, Latin letters and Japanese; the saved row then shows its
    # number, date, time, note and thumbnail. On the third page the load
    # screen lists it; loading it brings the second page back.
    start_story saveload
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown whole"
    advance_story 1 2
    # The bar's save button; the new-save row of the save screen.
    read -r rx ry < <(at 1200 170)
    design_click 240 1040
    wait_pixel "$wid" "$rx" "$ry" == 203858 30 ||
        fail "the save button did not open the save screen"
    wait_still "$wid" 10 || fail "the save screen never came to rest"
    design_click 700 170
    # The note's field (dark blue) in the note dialog.
    read -r fx fy < <(at 900 500)
    wait_pixel "$wid" "$fx" "$fy" == 0c1424 15 || fail "the new-save row did not ask for a note"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    # The Japanese characters get spare keys of their own first: xdotool
    # would map one key for a moment per character, and a key the program
    # reads after it was mapped again gives the wrong character or none.
    note="Harbour 港の夜明け"
    spare=($(xmodmap -pke | awk 'NF == 3 { print $2 }' | tail -5))
    ((${#spare[@]} == 5)) || fail "no spare keys for the Japanese characters"
    k=0
    for c in 港 の 夜 明 け; do
        xmodmap -e "keycode ${spare[k]} = U$(printf '%s' "$c" | iconv -f UTF-8 -t UTF-32BE | od -An -tx1 | tr -d ' \n' | sed 's/^0*//')"
        k=$((k + 1))
    done
    sleep 0.5
    xdotool type --delay 120 "$note"
    sleep 1
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot save_note
    design_click 809 589
    for _ in $(seq 300); do
        [[ -f "$dir/Save/FLAG001" && -f "$dir/Save/SaveData001.dat" && -f "$dir/Save/thm001" ]] && break
        sleep 0.2
    done
    [[ -f "$dir/Save/FLAG001" && -f "$dir/Save/SaveData001.dat" && -f "$dir/Save/thm001" ]] ||
        fail "the save wrote no slot 1"
    # The note in the slot table of the system flag file (written last), as
    # UTF-16.
    hex() { od -An -tx1 -v | tr -d ' \n'; }
    written=""
    for _ in $(seq 300); do
        hex <"$dir/Save/FLAG000" 2>/dev/null |
            grep -q "$(printf '%s' "$note" | iconv -f UTF-8 -t UTF-16LE | hex)" && { written=1; break; }
        sleep 0.2
    done
    [[ -n "$written" ]] || fail "the slot table does not hold the note '$note'"
    sleep 1
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot save_list
    # Back to the story; on to the third page; the bar's load button.
    design_click 1729 941
    wait_scene "$wid" story_page2 30 >/dev/null || fail "leaving the save screen did not bring the page back"
    advance_story 2 3
    design_click 496 1040
    wait_pixel "$wid" "$rx" "$ry" == 203858 30 ||
        fail "the load button did not open the load screen"
    wait_still "$wid" 10 || fail "the load screen never came to rest"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot load_list
    # The first row (slot 1), the confirmation's はい: the saved page.
    design_click 700 170
    answer_yes || fail "the saved row asked nothing"
    wait_scene "$wid" story_page2 30 >/dev/null || fail "the load did not bring the saved page back"
    keep_shot save_loaded
    # On to the fifth page, by the sea (the fourth page sets that scene), and
    # a quick save there; then the program ends.
    advance_story 2 5
    design_click 368 1040
    wait_file "$dir/Save/SaveData201.dat" 60 || fail "the quick save wrote no slot 201"
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    # A fresh start at the title (the opening movie skipped): つづきから loads
    # the quick save, whose page shows over its own scene.
    sed -i "s:<StartUp>story.mes</StartUp>:<StartUp>start.mes</StartUp>:" "$dir/Save/config.xml"
    grep -q "<StartUp>start.mes</StartUp>" "$dir/Save/config.xml" || fail "the start-up script was not set back"
    start "$dir" "$work/second.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    skip_movie "$wid"
    title_click "$wid" "$dir" 960 576 || fail "the title did not take つづきから"
    wait_scene "$wid" story_page5 30 >/dev/null || fail "つづきから did not bring the fifth page back over its scene"
    keep_shot save_continued
    grep -q "message box" "$work/second.log" && fail "a message was shown after the fresh start"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
texture_part)
    # A texture sprite over a coloured background (texture.mes): where the
    # sprite is clear the background shows, where it is half covered the two
    # mix, where it is opaque its colour; and the window holds every pixel
    # of the picture opaque (its spare byte, which ffmpeg reads from the
    # screenshot as alpha, is 0xFF). Window pixels: design pixels halved.
    make_game_at texture texture.mes
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    opaque_x=350 row=$((STRIP + 160))
    wait_pixel "$wid" "$opaque_x" "$row" == c03020 20 || fail "the texture sprite was never shown"
    keep_shot texture_part
    ffmpeg -loglevel error -y -i "$work/shot.xwd" -f rawvideo -pix_fmt rgba "$work/shot.rgba" ||
        fail "the screenshot cannot be read"
    for check in "background 100 $((STRIP + 400)) 2060a0" "clear 230 $row 2060a0" \
        "half-covered 290 $row 90b0d0" "opaque $opaque_x $row c03020"; do
        read -r what x y colour <<<"$check"
        seen=$(od -An -tx1 -j $(((y * WIDTH + x) * 4)) -N4 "$work/shot.rgba" | tr -d ' \n')
        [[ $seen == "${colour}ff" ]] || fail "the $what pixel at $x, $y is $seen (RGBA), not ${colour}ff"
    done
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
texture_under_window)
    # A texture sprite under the message window (texture_window.mes): a red
    # texture sprite at priority 10 over the lower screen, a page in the
    # window above it. The sprite shows above the window; the window's frame
    # tints it; every character of the page shows white on it. Window
    # pixels: design pixels halved; the page's cells are 40 design pixels
    # wide from 220, 880.
    make_game_at texture_window texture_window.mes
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    shown="" deadline=$((SECONDS + 40))
    while ((SECONDS < deadline)); do
        kill -0 "$pid" 2>/dev/null || fail "the program ended"
        if shot "$wid" "$work/page.rgb" && bright_in_box "$work/page.rgb" "$WIDTH" 530 \
            $((STRIP + 440)) 550 $((STRIP + 466)); then
            shown=1
            break
        fi
        sleep 0.2
    done
    [[ -n $shown ]] || fail "the page's last characters never showed over the sprite"
    keep_shot texture_under_window
    p() { pixel "$work/page.rgb" "$1" "$2" "$WIDTH"; }
    [[ $(p 480 $((STRIP + 340))) == c03020 ]] ||
        fail "the sprite above the window is $(p 480 $((STRIP + 340))), not c03020"
    [[ $(p 700 $((STRIP + 490))) != c03020 ]] || fail "the window's frame lies under the sprite"
    for cell in 0 1 2 3 4 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21; do
        x=$((110 + 20 * cell))
        bright_in_box "$work/page.rgb" "$WIDTH" "$x" $((STRIP + 440)) $((x + 20)) $((STRIP + 466)) ||
            fail "character $cell of the page does not show over the sprite"
    done
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
extra_modes)
    # The extra modes from the sample game's way into them (extras.mes, a start
    # script that marks two gallery pictures seen and two tracks heard): the
    # gallery with seen and locked entries, a picture in the viewer, back, the
    # music room playing a track (heard through the null output, which writes
    # the loudest sample of every 100 ms), its volume slider dragged to the
    # left (the track goes quiet and the setting is kept), back to the title.
    make_game_at extras extras.mes
    levels=$work/levels.txt
    SDL_AUDIODRIVER=none TAVROSEL_SOUND_LEVELS=$levels start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    # Window pixels: design pixels halved, below the menu strip. Centres of
    # gallery entries 0 and 2 (seen), 1 and 3 (locked).
    seen0="293 $((STRIP + 77))" seen2="641 $((STRIP + 77))"
    locked1="467 $((STRIP + 77))" locked3="815 $((STRIP + 77))"
    wait_pixel "$wid" $seen0 != 000000 20 || fail "the gallery did not appear"
    # Until a fade is over: the pixel at x $1, y $2 the same in two shots a
    # second apart.
    wait_steady() {
        local last="" now
        for _ in $(seq 20); do
            sleep 1
            shot "$wid" "$work/poll.rgb" || continue
            now=$(pixel "$work/poll.rgb" "$1" "$2" "$WIDTH")
            [[ $now == "$last" ]] && return 0
            last=$now
        done
    }
    wait_steady $seen0
    shot "$wid" "$work/gallery.rgb" || fail "no screenshot"
    keep_shot extra_gallery
    g() { pixel "$work/gallery.rgb" "$1" "$2" "$WIDTH"; }
    [[ $(g $locked1) == "$(g $locked3)" ]] || fail "locked entries differ: $(g $locked1) $(g $locked3)"
    [[ $(g $seen0) != "$(g $locked1)" && $(g $seen2) != "$(g $locked1)" ]] ||
        fail "a seen entry looks locked: $(g $seen0) $(g $seen2) $(g $locked1)"
    [[ $(g $seen0) != "$(g $seen2)" ]] || fail "the two seen entries show the same thumbnail"
    # Points at x $1, y $2 until the screen draws the button under it pointed
    # at (the pixel at x $3, y $4 changes: the screen's loop is running), then
    # clicks there.
    # Screens read the input while it is down, once a pass: under load a
    # pass can take long, so keys and buttons are held for 0.6 s.
    point_and_click() {
        local before
        shot "$wid" "$work/before.rgb" || fail "no screenshot"
        before=$(pixel "$work/before.rgb" "$3" "$4" "$WIDTH")
        xdotool mousemove --window "$wid" "$1" "$2"
        wait_pixel "$wid" "$3" "$4" != "$before" 15 || fail "nothing drew the pointer at $1, $2"
        xdotool mousedown 1
        sleep 0.6
        xdotool mouseup 1
    }
    press_key() {
        xdotool keydown --window "$wid" "$1"
        step "key $1"
        sleep 0.6
        xdotool keyup --window "$wid" "$1"
    }
    # Entry 0 in the viewer: the harbour picture, its lighthouse's white tower
    # at design (1688, 400). Its frame's edge at design (422, 155) turns to the
    # pointed-at look.
    point_and_click $seen0 211 $((STRIP + 77))
    wait_pixel "$wid" 844 $((STRIP + 200)) == f6f2ea 20 || fail "the viewer did not show the picture"
    sleep 0.5
    keep_shot extra_viewer
    press_key Escape
    wait_pixel "$wid" $seen0 == "$(g $seen0)" 10 || fail "the gallery did not come back"
    wait_steady $seen0
    # The music room by its tab; track 1 (heard) plays.
    point_and_click 85 $((STRIP + 368)) 85 $((STRIP + 368))
    # Track 2 (not heard) sits where the gallery's entry 3 was.
    wait_pixel "$wid" 745 $((STRIP + 41)) != "$(g 745 $((STRIP + 41)))" 20 ||
        fail "the music room did not appear"
    wait_steady 745 $((STRIP + 41))
    before=$(wc -l <"$levels")
    point_and_click 362 $((STRIP + 41)) 190 $((STRIP + 41))
    wait_levels "$before" 'L{5,}$' 15 ||
        { shot "$wid" "$work/music.rgb"; keep_shot extra_not_heard; fail "the track was not heard: $(levels_since "$before")"; }
    shot "$wid" "$work/music.rgb" || fail "no screenshot"
    keep_shot extra_music
    # The slider's knob (65 %) dragged past its left end (let go between the
    # stop button and the slider): -50 dB.
    xdotool mousemove --window "$wid" 717 $((STRIP + 492)) mousedown 1
    sleep 0.3
    xdotool mousemove --window "$wid" 600 $((STRIP + 492))
    sleep 0.3
    xdotool mousemove --window "$wid" 530 $((STRIP + 492))
    sleep 0.3
    xdotool mouseup 1
    before=$(wc -l <"$levels")
    wait_levels "$before" 'M{5,}$' 15 || fail "the track did not go quiet: $(levels_since "$before")"
    press_key Escape
    sleep 2
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    volume=$(sed -n '/<Music>/,/<\/Music>/p' "$dir/Save/config.xml" | sed -n 's:.*<Volume>\(.*\)</Volume>.*:\1:p')
    [[ $volume == 0 ]] || fail "the music volume kept is '$volume', not 0"
    ;;
sound_settings)
    # The sound settings from the menu ("環境設定" -> "サウンド設定") over the
    # game's music (a start script of its own), heard through the null
    # output, which writes the loudest sample of every 100 ms: the BGM slider dragged to its left end with xdotool turns
    # the music down at once; the leave button keeps it there and writes the
    # setting, with the sound page as the next top page, to config.xml.
    make_game_at sound_settings sound_settings.mes
    levels=$work/levels.txt
    SDL_AUDIODRIVER=none TAVROSEL_SOUND_LEVELS=$levels start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    wait_levels 0 'L{5,}$' 20 || fail "the music was not heard: $(levels_since 0)"
    shot "$wid" "$work/game.rgb" || fail "no screenshot"
    # Window pixels: design pixels halved, below the menu strip. The leave
    # button's face.
    leave_x=864 leave_y=$((STRIP + 470))
    xdotool mousemove --window "$wid" 190 $((STRIP / 2)) click 1
    wait_pixel "$wid" 210 $((STRIP + 36)) != "$(pixel "$work/game.rgb" 210 $((STRIP + 36)) "$WIDTH")" 10 ||
        fail "the 環境設定 menu did not open"
    xdotool mousemove --window "$wid" 210 $((STRIP + 36))
    sleep 0.3
    xdotool click 1
    wait_pixel "$wid" $leave_x $leave_y != "$(pixel "$work/game.rgb" $leave_x $leave_y "$WIDTH")" 20 ||
        fail "サウンド設定 did not open the sound settings"
    wait_still "$wid" 30 || fail "the sound settings never came to rest"
    cp "$work/still_b.rgb" "$work/settings.rgb"
    keep_shot sound_settings
    # The BGM knob (65 %: its centre at design 1117, 183) dragged past the
    # slider's left end: -50 dB.
    before=$(wc -l <"$levels")
    xdotool mousemove --window "$wid" 558 $((STRIP + 91)) mousedown 1
    sleep 0.3
    xdotool mousemove --window "$wid" 450 $((STRIP + 91))
    sleep 0.3
    xdotool mousemove --window "$wid" 350 $((STRIP + 91))
    sleep 0.3
    xdotool mouseup 1
    wait_levels "$before" 'M{5,}$' 15 || fail "the music did not go quiet: $(levels_since "$before")"
    shot "$wid" "$work/settings.rgb"
    keep_shot sound_settings_dragged
    xdotool mousemove --window "$wid" $leave_x $leave_y
    sleep 0.5
    xdotool mousedown 1
    sleep 0.6
    xdotool mouseup 1
    wait_pixel "$wid" $leave_x $leave_y == "$(pixel "$work/game.rgb" $leave_x $leave_y "$WIDTH")" 20 ||
        fail "the leave button did not close the sound settings"
    before=$(wc -l <"$levels")
    sleep 1
    [[ $(levels_since "$before") =~ ^M+$ ]] || fail "the music is not kept quiet: $(levels_since "$before")"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    volume=$(sed -n '/<Music>/,/<\/Music>/p' "$dir/Save/config.xml" | sed -n 's:.*<Volume>\(.*\)</Volume>.*:\1:p')
    [[ $volume == 0 ]] || fail "the music volume kept is '$volume', not 0"
    [[ $(xml_value "$dir/Save/config.xml" TopPage) == 1 ]] || fail "the sound page is not the next top page"
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    ;;
playthrough)
    # The sample game played through as a player would: the opening movie
    # skipped, the title, the prologue, the story's first page saved with a
    # typed note, the choice, the harbour's ending, the title again, the save
    # loaded from the title, back to the title by the button bar, and the
    # gallery from the title's extra menu with the ending's picture seen.
    dir=$(make_game play)
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    skip_movie "$wid"
    wait_title "$wid" "$dir" || fail "the title was never shown"
    keep_shot play_title
    pass_title "$wid" "$dir" || fail "the title did not take the start"
    burst_scene "$wid" first 30 >/dev/null || wait_scene "$wid" second 30 >/dev/null ||
        fail "the prologue did not follow the title"
    keep_shot play_prologue
    # A click at each of the prologue's rests.
    click_through "$wid" text || fail "the text page was never shown"
    keep_shot play_text
    click_through "$wid" story_full || fail "the story's first page was never shown whole"
    keep_shot play_story
    # A save from the first page with a note typed through the keyboard.
    design_click 240 1040
    read -r rx ry < <(at 1200 170)
    wait_pixel "$wid" "$rx" "$ry" == 203858 15 || fail "the save button did not open the save screen"
    wait_still "$wid" 10 || fail "the save screen never came to rest"
    design_click 700 170
    read -r fx fy < <(at 900 500)
    wait_pixel "$wid" "$fx" "$fy" == 0c1424 15 || fail "the new-save row did not ask for a note"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    note="Playthrough 1"
    xdotool type --delay 120 "$note"
    sleep 1
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot play_save_note
    design_click 809 589
    wait_file "$dir/Save/SaveData001.dat" 60 || fail "the save wrote no slot 1"
    hex() { od -An -tx1 -v | tr -d ' \n'; }
    written=""
    for _ in $(seq 300); do
        hex <"$dir/Save/FLAG000" 2>/dev/null |
            grep -q "$(printf '%s' "$note" | iconv -f UTF-8 -t UTF-16LE | hex)" && { written=1; break; }
        sleep 0.2
    done
    [[ -n "$written" ]] || fail "the slot table does not hold the note '$note'"
    design_click 1729 941
    wait_scene "$wid" story_full 30 >/dev/null || fail "leaving the save screen did not bring the page back"
    # The choice, and its second plate: the harbour and its ending.
    read_to_choice "$wid" || fail "the choice was never shown as composed"
    keep_shot play_choice
    player_click "$wid" 480 $((STRIP + 190))
    wait_scene "$wid" harbour 30 >/dev/null || fail "the second plate did not take its branch"
    keep_shot play_branch
    # The ending's pages, a click each (its picture after the second), until
    # the title is back, without the opening movie.
    back=""
    for page in $(seq 30); do
        player_click "$wid" 150 $((STRIP + 460))
        ((page == 3)) && { sleep 1; shot "$wid" "$work/shot.rgb" && keep_shot play_ending; }
        title_or_movie "$wid" 2 && { back=1; break; }
    done
    [[ -n "$back" ]] || fail "the ending did not lead back to the title"
    wait_title "$wid" "$dir" || fail "the title did not settle"
    keep_shot play_title_again
    # The title's load: slot 1, はい, the saved page.
    title_click "$wid" "$dir" 960 668 || fail "the title's load was not taken"
    wait_pixel "$wid" "$rx" "$ry" == 203858 15 || fail "the title's load did not open the load screen"
    wait_still "$wid" 10 || fail "the load screen never came to rest"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot play_load_list
    design_click 700 170
    answer_yes || fail "the saved row asked nothing"
    wait_scene "$wid" story_full 30 >/dev/null || fail "the load did not bring the saved page back"
    keep_shot play_loaded
    # Back to the title by the button bar, then the extra menu's gallery: the
    # ending's picture (entry 3) seen, entries 1 and 2 locked alike.
    design_click 1520 1040
    answer_yes || fail "the title button asked nothing"
    title_without_movie "$wid" 30
    wait_title "$wid" "$dir" || fail "the title did not come back"
    # "おまけ": the extra menu, whose fifth entry (no extra scenes played) is
    # disabled where the main menu's fifth button was not; then "CGモード",
    # whose gallery covers the title's picture (watched at design 934, 154).
    title_click "$wid" "$dir" 960 852 600 852 || fail "おまけ did not open the extra menu"
    title_click "$wid" "$dir" 960 484 934 154 || fail "CGモード did not open the gallery"
    read -r sx sy < <(at 1630 154)
    read -r l1x l1y < <(at 934 154)
    read -r l2x l2y < <(at 1282 154)
    wait_pixel "$wid" "$sx" "$sy" != 000000 20 || fail "the gallery did not appear"
    # Judged once its cross-fade is over.
    wait_still "$wid" 30 || fail "the gallery never came to rest"
    cp "$work/still_b.rgb" "$work/gallery.rgb"
    keep_shot play_gallery
    g() { pixel "$work/gallery.rgb" "$1" "$2" "$WIDTH"; }
    [[ $(g "$l1x" "$l1y") == "$(g "$l2x" "$l2y")" ]] || fail "locked entries differ"
    [[ $(g "$sx" "$sy") != "$(g "$l1x" "$l1y")" ]] || fail "the ending's picture is not seen in the gallery"
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
settings_chain)
    # The settings chain from the story page's button bar (the story on its
    # own): the settings button opens the system
    # settings, their sound tab the sound settings, whose leave button goes
    # back to the story; the same button then opens the sound settings at
    # once (the page left last is the top page), and Escape leaves them.
    make_game_at settings_chain story.mes
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    wait_scene "$wid" story_full 30 >/dev/null || fail "the first page was never shown whole"
    shot "$wid" "$work/story.rgb" || fail "no screenshot"
    # Window pixels (design halved, below the strip): the settings button of
    # the bar; the sound tab's face (its current look on the sound page);
    # the leave button.
    settings_x=696 settings_y=$((STRIP + 520))
    tab_x=810 tab_y=$((STRIP + 280)) current=2e6ec8
    leave_x=864 leave_y=$((STRIP + 470))
    story_pixel=$(pixel "$work/story.rgb" $tab_x $tab_y "$WIDTH")
    # True once the tab's pixel compares ($1, == or !=) with colour $2, or
    # the program has ended.
    tab_shows() {
        local now
        kill -0 "$pid" 2>/dev/null || return 0
        shot "$wid" "$work/poll.rgb" || return 1
        now=$(pixel "$work/poll.rgb" $tab_x $tab_y "$WIDTH")
        if [[ $1 == "==" ]]; then [[ $now == "$2" ]]; else [[ $now != "$2" ]]; fi
    }
    # The sound page: its tab in its current look (which the tab also has
    # while pressed on the settings page) and its own content, the
    # background where the settings page has a switch (window 336, 144).
    sound_page_shows() {
        tab_shows == $current || return 1
        kill -0 "$pid" 2>/dev/null || return 0
        [[ $(pixel "$work/poll.rgb" 336 $((STRIP + 124)) "$WIDTH") == 11192b ]]
    }
    # Points at x $1, y $2 and holds the button there as a player does, until
    # the screen shows the press seen (3 s at most: a busy screen reads the
    # button once a pass); the press is made again only while the test that
    # follows still fails 20 s later.
    press_at() {
        local x=$1 y=$2 try
        shift 2
        for try in 1 2 3; do
            player_click "$wid" "$x" "$y" "$@"
            until_true 20 "$@" && return 0
            step "nothing came of the press: made again"
        done
        return 1
    }
    press_at $settings_x $settings_y tab_shows != "$story_pixel" || fail "the settings button opened nothing"
    # The page's message sample (window pixels 80, 285 to 390, 350) shows
    # its text again and again at the chosen speed: left out.
    wait_still "$wid" 30 80 285 390 350 || fail "the settings never came to rest"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot chain_settings
    [[ $(pixel "$work/shot.rgb" $tab_x $tab_y "$WIDTH") != "$current" ]] ||
        fail "the settings opened at the sound page"
    press_at $tab_x $((STRIP + 304)) sound_page_shows || fail "the sound tab did not open the sound settings"
    wait_still "$wid" 30 || fail "the sound settings never came to rest"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot chain_sound
    press_at $leave_x $leave_y tab_shows != $current || fail "leaving did not close the sound settings"
    wait_scene "$wid" story_full 20 >/dev/null || fail "leaving did not bring the story page back"
    press_at $settings_x $settings_y sound_page_shows || fail "the button bar did not open the sound settings"
    wait_still "$wid" 30 || fail "the sound settings never came to rest"
    # Escape held as a player holds it (a busy page reads keys once a pass),
    # and again while the sound settings stay; then the pointer off the bar,
    # which shows the button under it lit and its help, to the picture above
    # the window (where nothing on the page draws a frame: the prompt must
    # come back moving by itself).
    for _ in 1 2 3; do
        xdotool keydown --window "$wid" Escape
        sleep 0.6
        xdotool keyup --window "$wid" Escape
        until_true 20 tab_shows != $current && break
        step "Escape was not seen: held again"
    done
    xdotool mousemove --window "$wid" 480 $((STRIP + 100))
    wait_scene "$wid" story_full 20 >/dev/null || fail "Escape did not bring the story page back"
    kill -0 "$pid" 2>/dev/null || fail "the program ended"
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $(xml_value "$dir/Save/config.xml" TopPage) == 1 ]] || fail "the sound page is not the top page"
    ;;
music_loudness)
    # The game's music at full volume (master and music at 100 %, a start
    # script of its own that plays it), heard through the null output, which
    # writes the loudest sample of every 100 ms: it peaks near 6 dB below full
    # scale (16423), as a released game's does, within 3 dB.
    make_game_at loudness sound_settings.mes \
        "<Master><Volume>100</Volume></Master><Music><Volume>100</Volume></Music>"
    levels=$work/levels.txt
    SDL_AUDIODRIVER=none TAVROSEL_SOUND_LEVELS=$levels start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    # Past the intro, well into the loop.
    wait_levels 0 'L{60,}$' 40 || fail "the music was not heard: $(levels_since 0)"
    peak=$(awk '$2 > max { max = $2 } END { print max + 0 }' "$levels")
    echo "the music's peak: $peak"
    ((peak >= 11626 && peak <= 23197)) || fail "the music peaks at $peak, not near 16423 (-6 dBFS)"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
movie_skip_keys)
    # Escape and Delete skip the opening movie at start-up as the right
    # button does (the opening_movie case): the movie's green bar goes long
    # before its five seconds are over, and the title follows.
    for key in Escape Delete; do
        dir=$(make_game "skip_$key")
        start "$dir" "$work/$key.log"
        wid=$(wait_window) || fail "the main window did not appear"
        wait_near "$wid" 480 $((STRIP + 270)) 0dde04 40 10 || fail "the movie was never shown"
        bar=$(pixel "$work/poll.rgb" 480 $((STRIP + 270)) "$WIDTH")
        deadline_in pressed 0
        xdotool keydown --window "$wid" "$key"
        sleep 0.3
        xdotool keyup --window "$wid" "$key"
        wait_pixel "$wid" 480 $((STRIP + 270)) != "$bar" 10 || fail "the movie did not end"
        # Judged on the time of the screenshot that first showed it gone.
        ((shot_us - pressed <= 3000000)) ||
            fail "$key did not skip the movie ($(((shot_us - pressed) / 1000)) ms)"
        wait_title "$wid" "$dir" || fail "the title did not follow the movie skipped by $key"
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program"
    done
    ;;
extras_after_movie)
    # A game played to both endings (unlocked.mes marks what they unlock and
    # goes on to the start script), started as a player starts it: after the
    # opening movie, each extra screen entered from the title's extra menu
    # shows only its own pictures, the frame composed from them over black,
    # and nothing that the movie or the title left in the layers under it.
    # Leaving a screen brings the title back without the opening movie. Then
    # scene 2, picked on the scene replay screen, replays: its first page over
    # its branch's picture, and at its end the scene replay screen again.
    make_game_at after_movie unlocked.mes
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    skip_movie "$wid"
    press_key() {
        xdotool keydown --window "$wid" "$1"
        step "key $1"
        sleep 0.6
        xdotool keyup --window "$wid" "$1"
    }
    # The title's extra menu (おまけ), then its entry $1 (0 gallery, 1 scene
    # replay, 2 music room, 3 endings), whose screen covers the title's
    # picture (watched at design 934, 154).
    open_extra() {
        title_click "$wid" "$dir" 960 852 600 852 || fail "おまけ did not open the extra menu"
        title_click "$wid" "$dir" 960 $((484 + 92 * $1)) 934 154 || fail "extra entry $1 did not open"
    }
    # Scene replay last: it goes on to the replay.
    for entry in 0 2 3 1; do
        open_extra $entry
        scene=(gallery scene_replay music endings)
        scene=${scene[entry]}
        if [[ $scene == music ]]; then
            # The music room's pictures are not composed here: the band along
            # the bottom, translucent black over nothing, must be black.
            wait_pixel "$wid" 100 $((STRIP + 529)) == 000000 20 ||
                { keep_shot extras_music; fail "the music room's footer shows what lies under it"; }
            sleep 1
            shot "$wid" "$work/shot.rgb"
            keep_shot extras_music
        else
            seen=$(wait_scene "$wid" $scene 30) || { keep_shot extras_$scene; fail "the $scene screen is not its own pictures alone ($seen)"; }
            keep_shot extras_$scene
        fi
        if [[ $scene == gallery ]]; then
            # Entry 2 in the viewer (its picture over the whole screen), then
            # back: the gallery as before, with nothing of the picture.
            read -r vx vy < <(at 934 155)
            player_click "$wid" "$vx" "$vy" scene_gone "$wid" gallery
            xdotool mousemove --window "$wid" 5 $((STRIP + 5))
            wait_pixel "$wid" 100 $((STRIP + 529)) != 000000 20 || fail "the viewer did not open"
            sleep 1
            shot "$wid" "$work/shot.rgb"
            keep_shot extras_viewer
            # Escape, again while the viewer is still busy and loses it:
            # pressed only while a fresh screenshot shows the viewer, then
            # the picture is waited for to change (a second Escape at the
            # gallery would leave it).
            for try in 1 2 3; do
                wait_pixel "$wid" 100 $((STRIP + 529)) != 000000 1 || break
                press_key Escape
                wait_pixel "$wid" 100 $((STRIP + 529)) == 000000 10 && break
            done
            seen=$(wait_scene "$wid" gallery 30) ||
                { keep_shot extras_gallery_again; fail "back from the viewer the gallery is not its own pictures alone ($seen)"; }
        fi
        ((entry == 1)) && break
        # Escape leaves for the title (its start button's plate); a key
        # taken while the screen is still busy is lost, so it is pressed
        # again, once the picture has come to rest without the title.
        for try in 1 2 3; do
            if ((try > 1)); then
                wait_still "$wid" 10
                title_or_movie "$wid" 1 && break
            fi
            press_key Escape
            title_or_movie "$wid" 10 && break
        done
    done
    # Scene 2 (design 1113, 231) on the scene replay screen: its ending
    # replays from its first page, over the harbour's picture.
    read -r sx sy < <(at 1113 231)
    player_click "$wid" "$sx" "$sy" scene_gone "$wid" scene_replay
    wait_scene "$wid" harbour 30 >/dev/null || fail "picking scene 2 did not replay it"
    keep_shot extras_replay
    # A click a page in the message window's text (design 1200, 960), where
    # the scene replay screen has nothing.
    back=""
    for page in $(seq 30); do
        player_click "$wid" 600 $((STRIP + 480))
        xdotool mousemove --window "$wid" 5 $((STRIP + 5))
        wait_scene "$wid" scene_replay 3 >/dev/null && { back=1; break; }
    done
    [[ -n "$back" ]] || fail "the replay did not lead back to the scene replay screen"
    keep_shot extras_replay_back
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
fade_black)
    # The fade sprite (priority 15) closes the screen over characters above
    # its priority (fade_black.mes): the sea with both characters; a click
    # closes it to black with the band wipe, and the characters stay under the
    # black while the scene changes behind it; a click opens it on the
    # harbour with the characters' places exchanged; a click closes it again
    # and the first scene comes back behind the black; a click opens it with
    # the screen library's fade of the fade sprite. Each rest waits for a
    # click and its release, so one quick click goes on by one step. Behind
    # the black the script still changes the scene before it waits: a click
    # is made again while the picture shows no change (click_rest).
    make_game_at fade_black fade_black.mes
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    seen=$(wait_scene "$wid" first 30) || fail "the first scene never showed ($seen)"
    keep_shot fade_first
    for step in black:closed swapped:opened black:closed_again first:faded; do
        scene=${step%%:*}
        click_rest "$wid" 480 $((STRIP + 100)) 10 60 || fail "no click was taken at the rest before $scene"
        seen=$(wait_scene "$wid" "$scene" 30)
        found=$?
        keep_shot "fade_${step#*:}"
        ((found == 0)) || fail "after a click the screen is not $scene ($seen)"
    done
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
close_box_keeps_sound_settings | term_keeps_sound_settings)
    # The sound settings from the menu ("環境設定" -> "サウンド設定") and a
    # volume dragged past its slider's left end; then the program is ended
    # with the page still open: by the close box of the window manager's
    # frame (openbox) answered はい (the BGM volume), or by SIGTERM (the voice
    # volume). config.xml keeps what the page showed, as leaving it does.
    if [[ $case_name == close_box_* ]]; then
        for tool in openbox xwininfo; do
            command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
        done
        openbox >"$work/openbox.log" 2>&1 &
        wm=$!
        trap 'kill -9 ${pid:-} $wm 2>/dev/null; rm -rf "$work"' EXIT
        group=Music knob=558 row=91  # BGM at 65 %: design 1117, 183
    else
        group=Voice knob=647 row=151  # voice at 100 %: design 1294, 302
    fi
    make_game_at "$case_name" sound_settings.mes
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    nested_value() {  # file parent key: the text of <key> inside <parent>
        sed -n "/<$2>/,/<\/$2>/p" "$1" | sed -n "s:.*<$3>\(.*\)</$3>.*:\1:p" | head -1
    }
    before=$(nested_value "$dir/Save/config.xml" "$group" Volume)
    [[ -z $before ]] || fail "config.xml already holds a $group volume ($before)"
    # The game's own picture (its first scene at rest) before the menu.
    wait_still "$wid" 30 || fail "the game's picture never came to rest"
    cp "$work/still_b.rgb" "$work/game.rgb"
    # The leave button's face (design 1729, 941) tells the page is open; the
    # left end of the slider (design 790) where the knob lands.
    leave_x=864 leave_y=$((STRIP + 470)) end_x=395
    choose_menu_item "$wid" 190 210 $((STRIP + 36))
    wait_pixel "$wid" $leave_x $leave_y != "$(pixel "$work/game.rgb" $leave_x $leave_y "$WIDTH")" 20 ||
        fail "サウンド設定 did not open the sound settings"
    wait_still "$wid" 10 || fail "the sound settings did not settle"
    shot "$wid" "$work/page.rgb" || fail "no screenshot"
    xdotool mousemove --window "$wid" $knob $((STRIP + row)) mousedown 1
    sleep 0.3
    xdotool mousemove --window "$wid" $(((knob + 350) / 2)) $((STRIP + row))
    sleep 0.3
    xdotool mousemove --window "$wid" 350 $((STRIP + row))
    sleep 0.3
    xdotool mouseup 1
    xdotool mousemove --window "$wid" 5 $((STRIP + 5))
    wait_pixel "$wid" $end_x $((STRIP + row)) != "$(pixel "$work/page.rgb" $end_x $((STRIP + row)) "$WIDTH")" 10 ||
        fail "the $group knob did not move to the slider's left end"
    keep_shot "${case_name}_dragged"
    if [[ $case_name == close_box_* ]]; then
        # The frame's close box: the rightmost button of its title bar.
        frame=$(xwininfo -id "$wid" -tree | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
        read -r bx by < <(xwininfo -id "$frame" -tree |
            awk '/ 12x12\+/ { split($NF, p, "+"); if (p[2] > x) { x = p[2]; y = p[3] } } END { print x, y }')
        [[ -n $bx ]] || fail "the window manager's frame has no close box"
        xdotool mousemove $((bx + 6)) $((by + 6)) click 1
        wait_pixel "$wid" "$DIALOG_X" "$DIALOG_Y" "==" "$DIALOG_COLOUR" 15 ||
            fail "the close box did not show the exit confirmation"
        keep_shot "${case_name}_confirmation"
        player_click "$wid" "$YES_X" "$BUTTON_Y" dialog_gone "$wid"
        wait_exit 20 || fail "はい did not end the program"
    else
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program"
    fi
    [[ $status == 0 ]] || fail "exit code $status"
    volume=$(nested_value "$dir/Save/config.xml" "$group" Volume)
    [[ $volume == 0 ]] || fail "the $group volume kept is '$volume', not 0"
    # Not left by the page's own buttons: the next top page stays as it was.
    [[ -z $(xml_value "$dir/Save/config.xml" TopPage) ]] || fail "the program's end set the top page"
    # The start script makes no read-text record, which a confirmed quit
    # says as it writes the record; nothing else is told.
    [[ $(grep -c "message box" "$work/run.log") == $(grep -c "既読バッファが作成されていません" "$work/run.log") ]] ||
        fail "a message was shown"
    ;;
broken_flag_file)
    # Saves of each series (normal, auto, quick; written by save_slot, the
    # sixth argument) beside a system flag file cut short: the start shows
    # one box in Japanese that names it as Save/FLAG000 and where it is
    # kept (its words read from a run that answers boxes by itself, its look
    # from a screenshot); the title follows, the load screen lists the saves
    # again and no other box comes; the file is kept as Save/FLAG000.bad and
    # a new one reads.
    slot_tool=$6
    flag_game() {
        make_game_at "$1" titleload.mes
        for slot in 1 101 201; do
            "$slot_tool" "$dir/Save/" $slot "港の夜明け" || fail "the saved game $slot could not be written"
        done
        truncate -s 1000 "$dir/Save/FLAG000"
    }
    flag_game brokenflagtext
    (cd "$dir" && exec ./tavrosel_re) >"$work/text.log" 2>&1 &
    pid=$!
    deadline=$((SECONDS + 30))
    until grep -q "(answered" "$work/text.log" || ((SECONDS > deadline)); do sleep 0.2; done
    grep -q "フラグファイル Save/FLAG000 が壊れていたため、作り直しました。" "$work/text.log" ||
        fail "the message does not name Save/FLAG000"
    grep -q "^Save/FLAG000.bad (answered" "$work/text.log" ||
        fail "the message does not say where the file is kept"
    wait_file "$dir/Save/FLAG000.bad" 20 || fail "the broken file was not kept"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $(grep -c "\[message box\]" "$work/text.log") == 1 ]] || fail "more than one message was shown"
    flag_game brokenflag
    (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/run.log" 2>&1 &
    pid=$!
    box=$(wait_small_box) || fail "no message box came for the broken flag file"
    wait_pixel "$box" 20 10 "==" 294a7a 10 || fail "the message box was not drawn"
    shot "$box" "$work/box.rgb" || fail "no screenshot"
    keep_shot broken_flag_file_box
    ink=$(od -An -v -tx1 -w3 -j $((40 * WIDTH * 3)) -N $((40 * WIDTH * 3)) "$work/box.rgb" |
        sort | uniq | wc -l)
    ((ink > 3)) || fail "the message box shows no text"
    xdotool key Return
    wid=$(wait_window) || fail "the main window did not appear after the box"
    open_load_screen
    # Each tab lists its save again: the first row shown as a used slot's
    # (design 1200, 170) once the tab shows as the current one (its face at
    # design 110, 20 as the first tab's was when the screen opened, the
    # pointer off the tabs).
    read -r rx ry < <(at 1200 170)
    wait_pixel "$wid" "$rx" "$ry" == 203858 30 || fail "the normal saves' tab lists no save"
    keep_shot broken_flag_file_load
    read -r cx cy < <(at 110 20)
    current=$(pixel "$work/poll.rgb" "$cx" "$cy" "$WIDTH")
    for tab in 1 2; do
        read -r cx cy < <(at $((110 + 312 * tab)) 20)
        for try in 1 2 3; do
            design_click $((243 + 312 * tab)) 55
            xdotool mousemove --window "$wid" 5 $((STRIP + 5))
            wait_pixel "$wid" "$cx" "$cy" == "$current" 10 && break
        done
        wait_pixel "$wid" "$cx" "$cy" == "$current" 1 || fail "tab $tab of the load screen did not open"
        wait_pixel "$wid" "$rx" "$ry" == 203858 30 || fail "tab $tab of the load screen lists no save"
        keep_shot broken_flag_file_load_tab$tab
    done
    [[ $(count_windows) == 1 ]] || fail "another message box came"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
    [[ $(stat -c %s "$dir/Save/FLAG000.bad") == 1000 ]] || fail "the broken file was not kept"
    (($(stat -c %s "$dir/Save/FLAG000") > 20000)) || fail "no new system flag file was written"
    ;;
choice_auto_save_load)
    # The auto save made at the choice, loaded as a player loads it: from
    # inside the story, on 真琴's spoken second page (reached by a quick
    # load), by the button bar's load (ロード -> オートセーブ -> its row ->
    # はい); and after a fresh start from the title the same way. Each time
    # the plates stand over the story's last scene (the sea, both characters)
    # as in a straight play, with the message window, and the second plate
    # (港で船を待つ) leads to the branch's first page, told: its own text, no
    # name on the plate, the prompt of a page without a voice.
    # Then, from the ending's second page (遥's spoken line), the auto save
    # loaded once more by the bar: the loaded game alone. The message window
    # under its plates is the one the load from the title shows (no page and
    # no name plate of the play left behind), as is the window of the load
    # from the story's second page; after the choice the backlog holds the
    # new page only.
    start_story choiceload
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown whole"
    advance_story 1 2
    design_click 368 1040
    wait_file "$dir/Save/thm201" 60 || fail "the quick save on the second page wrote no slot 201"
    advance_story 2 7
    read_to_choice "$wid" >/dev/null || { keep_shot choice_load_missed; fail "the choice was never shown as composed"; }
    keep_shot choice_straight
    cp "$work/shot.rgb" "$work/choice_straight.rgb"
    wait_file "$dir/Save/thm101" 60 || fail "no auto save was made before the choice"
    # The newest auto save from the load screen: the auto-save tab, its row
    # once shown as a used slot's, はい; the choice, then its second plate.
    read -r rx ry < <(at 1200 170)
    load_newest_auto_save() {
        design_click 555 55
        wait_pixel "$wid" "$rx" "$ry" == 203858 10 || fail "the auto-save tab shows no save"
        sleep 0.5
        shot "$wid" "$work/shot.rgb" || fail "no screenshot"
        keep_shot "$1_list"
        design_click 700 170
        answer_yes || fail "the auto save's row asked nothing"
        seen=$(wait_scene "$wid" choice 30) || { keep_shot "$1_wrong"; fail "the loaded choice is not the straight play's ($seen)"; }
        keep_shot "$1"
        # Kept at rest, for a look at the message window under the plates.
        wait_still "$wid" 10 || fail "the loaded choice never came to rest"
        shot "$wid" "$work/$1.rgb" "$STRIP" || fail "no screenshot"
        # The message window under the plates, as in the straight play: its
        # hide button (design 1872, 823) shows as it showed there.
        read -r hx hy < <(at 1872 823)
        [[ $(pixel "$work/shot.rgb" "$hx" "$((hy - STRIP))" "$WIDTH") == \
            "$(pixel "$work/choice_straight.rgb" "$hx" "$((hy - STRIP))" "$WIDTH")" ]] ||
            fail "the message window is not under the loaded choice"
        player_click "$wid" 480 $((STRIP + 190))
        seen=$(wait_scene "$wid" harbour_page1 30) || { keep_shot "$1_branch_wrong"; fail "the branch's first page is not its own ($seen)"; }
        keep_shot "$1_branch"
    }
    # The bar's quick load: the second page (the pointer then off the bar,
    # whose help would cover the page); then the bar's load button.
    design_click 624 1040
    xdotool mousemove --window "$wid" 480 $((STRIP + 100))
    seen=$(wait_scene "$wid" story_page2 30) ||
        { keep_shot choice_quick_load_wrong; fail "the quick load did not bring the second page back ($seen)"; }
    # A click taken while the page is still busy is lost: clicked again until
    # the load screen's header shows.
    read -r lx ly < <(at 1740 80)
    for try in 1 2 3; do
        design_click 496 1040
        wait_pixel "$wid" "$lx" "$ly" == 142440 10 && break
    done
    wait_pixel "$wid" "$lx" "$ly" == 142440 1 ||
        { keep_shot choice_load_button_wrong; fail "the load button did not open the load screen"; }
    load_newest_auto_save choice_load_from_story
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    # A fresh start at the title (the opening movie skipped).
    sed -i "s:<StartUp>story.mes</StartUp>:<StartUp>start.mes</StartUp>:" "$dir/Save/config.xml"
    grep -q "<StartUp>start.mes</StartUp>" "$dir/Save/config.xml" || fail "the start-up script was not set back"
    start "$dir" "$work/title.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    skip_movie "$wid"
    open_load_screen choice_load_title_screen
    load_newest_auto_save choice_load_from_title
    # The message window and the bar under the plates (design y 760 on),
    # compared with the title load's: the rows above are left out.
    same_window() {
        "$screenshot" same "$work/$1.rgb" "$work/choice_load_from_title.rgb" "$WIDTH" 0 0 "$WIDTH" 380
    }
    same_window choice_load_from_story ||
        fail "the message window under the choice loaded from the story's second page is not the title load's"
    # On to the ending's second page, 遥's: whole once its "！" (cell 11 of
    # the text's first line, design 660, 880) and her name on the plate
    # (design 220, 840) show.
    design_click 960 200
    read -r ix iy < <(at 660 880)
    read -r nx ny < <(at 220 840)
    ending_page2() {
        kill -0 "$pid" 2>/dev/null || return 0
        shot "$wid" "$work/shot.rgb" "$STRIP" &&
            bright_in_box "$work/shot.rgb" "$WIDTH" "$ix" $((iy - STRIP)) $((ix + 20)) $((iy - STRIP + 26)) &&
            bright_in_box "$work/shot.rgb" "$WIDTH" "$nx" $((ny - STRIP)) $((nx + 20)) $((ny - STRIP + 20))
    }
    until_true 30 ending_page2 || { keep_shot choice_ending_page2_missed; fail "the ending's second page was never shown"; }
    keep_shot choice_ending_page2
    xdotool mousemove --window "$wid" 480 $((STRIP + 100))
    for try in 1 2 3; do
        design_click 496 1040
        wait_pixel "$wid" "$lx" "$ly" == 142440 10 && break
    done
    wait_pixel "$wid" "$lx" "$ly" == 142440 1 ||
        { keep_shot choice_ending_load_button_wrong; fail "the load button did not open the load screen on the ending's page"; }
    load_newest_auto_save choice_load_from_ending
    same_window choice_load_from_ending ||
        fail "the message window under the choice loaded from the ending still shows the play left behind"
    # The backlog by the wheel, once it shows (its scroll track empty: no
    # more pages than its three blocks): the newest page in the bottom block,
    # nothing in the two above it (the text from design x 150, each block
    # 312 high from y 21).
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 4
    read -r tx ty < <(at 1532 500)
    wait_pixel "$wid" "$tx" "$ty" == 141c30 15 ||
        { keep_shot choice_backlog_wrong; fail "the wheel did not open the backlog with one screen of pages"; }
    wait_still "$wid" 10 || fail "the backlog never came to rest"
    shot "$wid" "$work/shot.rgb" "$STRIP" || fail "no screenshot"
    keep_shot choice_backlog_after_load
    block_ink() {
        local x0 y0 x1 y1
        read -r x0 y0 < <(at 150 $((21 + 312 * $1 + 10)))
        read -r x1 y1 < <(at 1440 $((21 + 312 * $1 + 300)))
        bright_in_box "$work/shot.rgb" "$WIDTH" "$x0" $((y0 - STRIP)) "$x1" $((y1 - STRIP))
    }
    block_ink 2 || fail "the backlog does not show the page after the choice"
    block_ink 1 && fail "the backlog holds a page from before the load"
    block_ink 0 && fail "the backlog holds a page from before the load"
    grep -q "message box" "$work/title.log" && fail "a message was shown after the fresh start"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
endings)
    # Both endings as a player meets them, each page over the scene its text
    # tells with the characters who speak. The way home (the choice's third
    # plate) leads into the harbour ending, whose first page stands over the
    # harbour in the morning. On its fourth page the backlog (the wheel)
    # shows its three newest pages; the two spoken ones have their voice
    # button (♪), the told one between them none; the newest one's button
    # plays its voice again, heard through the null output (the music and
    # the screens' sounds switched off, so that only voices are heard). The
    # oldest one's resume (遥's 「来たよ。ほら、あの船！」, page 2) and はい bring
    # that page back over its own scene, and the pages go on from there.
    make_game_at endings story.mes \
        "<Music><Enable>0</Enable></Music><Effect><Enable>0</Enable></Effect>"
    levels=$work/levels.txt
    SDL_AUDIODRIVER=none TAVROSEL_SOUND_LEVELS=$levels start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown whole"
    read_to_choice "$wid" >/dev/null || { keep_shot endings_choice_missed; fail "the choice was never shown as composed"; }
    # Pages from the one shown on (scene $1, ...), a click in the message
    # window's text each, each page waited for whole before the next click.
    ending_pages() {
        local scene
        for scene in "$@"; do
            player_click "$wid" 150 $((STRIP + 460))
            xdotool mousemove --window "$wid" 5 $((STRIP + 530))
            seen=$(wait_scene "$wid" "$scene" 30) || { keep_shot "${scene}_wrong"; fail "$scene was not shown as composed ($seen)"; }
            keep_shot "$scene"
        done
    }
    # The third plate (家に帰る): the harbour ending's first page at dawn.
    player_click "$wid" 480 $((STRIP + 247))
    seen=$(wait_scene "$wid" harbour_page1 30) || { keep_shot endings_home_wrong; fail "the way home's first page is not over the harbour in the morning ($seen)"; }
    keep_shot endings_home_page1
    ending_pages ending2_page2 ending2_page3 ending2_page4
    # The backlog, with the pointer then moved off its blocks (a pointed
    # block shows its voice button lit).
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 4
    read -r tx ty < <(at 1532 500)
    wait_pixel "$wid" "$tx" "$ty" == b8c8f0 15 || fail "the wheel did not open the backlog"
    read -r ox oy < <(at 1700 730)
    xdotool mousemove --window "$wid" "$ox" "$oy"
    wait_still "$wid" 10 || fail "the backlog never came to rest"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot endings_backlog
    # The middle of each block's voice button (design 71, 192 + 312 i).
    button() { read -r vx vy < <(at 71 $((192 + 312 * $1))); pixel "$work/shot.rgb" "$vx" "$vy" "$WIDTH"; }
    [[ $(button 0) == "$(button 2)" ]] || fail "the spoken pages' voice buttons differ ($(button 0), $(button 2))"
    [[ $(button 1) != "$(button 0)" ]] || fail "the told page shows a voice button"
    # Silence once the page's own voice is over, then the newest block's
    # voice button: its voice, loud for a while (a loaded machine may starve
    # the sound for up to three readings between loud ones), then silence.
    wait_levels 0 'Z{10}$' 20 || fail "the voices did not go quiet: $(levels_since 0)"
    before=$(wc -l <"$levels")
    design_click 71 816
    wait_levels "$before" 'L([ZM]{0,3}L){4}' 15 || fail "the voice button played no voice: $(levels_since "$before")"
    wait_levels "$before" 'L([ZM]{0,3}L){4}.*Z{5}$' 15 || fail "the replayed voice did not end: $(levels_since "$before")"
    # The oldest block's resume (design 72, 110): its page over its own scene.
    read -r ox oy < <(at 1700 730)
    xdotool mousemove --window "$wid" "$ox" "$oy"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    design_click 72 110
    answer_yes || fail "the resume button asked nothing"
    xdotool mousemove --window "$wid" 5 $((STRIP + 530))
    seen=$(wait_scene "$wid" ending2_page2 30) || { keep_shot endings_resumed_wrong; fail "the resume did not bring 遥's page back over its scene ($seen)"; }
    keep_shot endings_resumed
    # A quick save on the third page (the button bar's Qセーブ).
    ending_pages ending2_page3
    design_click 368 1040
    wait_file "$dir/Save/thm201" 60 || fail "the quick save on the ending's third page wrote no slot 201"
    xdotool mousemove --window "$wid" 5 $((STRIP + 530))
    ending_pages ending2_page4
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    # Then a game that has reached both endings (unlocked.mes, then the
    # opening movie and the title), with its music on again. The quick save,
    # loaded from the title, brings the ending's third page back over its own
    # scene with the ending's music, and the pages go on into the backlog;
    # the button bar leads back to the title, where はじめから starts the
    # story at its first page. Then the lighthouse ending replayed from the extra modes: scene 1 on the
    # scene replay screen, its pages over their scenes. On its fourth page the
    # backlog's resume of its second page (真琴's), then the pages on to its
    # end and the scene replay screen again, where scene 2 replays from its
    # own first page: nothing of the page resumed before carries over into
    # the next replay.
    sed -i -e "s:<StartUp>story.mes</StartUp>:<StartUp>unlocked.mes</StartUp>:" \
        -e "/<Music>/,/<\/Music>/s:<Enable>0</Enable>:<Enable>1</Enable>:" "$dir/Save/config.xml"
    grep -q "<StartUp>unlocked.mes</StartUp>" "$dir/Save/config.xml" || fail "the start-up script was not set"
    sed -n "/<Music>/,/<\/Music>/p" "$dir/Save/config.xml" | grep -q "<Enable>1</Enable>" ||
        fail "the music was not switched on"
    levels=$work/replay_levels.txt
    SDL_AUDIODRIVER=none TAVROSEL_SOUND_LEVELS=$levels start "$dir" "$work/replay.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    skip_movie "$wid"
    open_load_screen
    # The quick saves' tab (design 867, 55), once it lists its save as a used
    # slot's (design 1200, 170).
    read -r rx ry < <(at 1200 170)
    for try in 1 2 3; do
        design_click 867 55
        xdotool mousemove --window "$wid" 5 $((STRIP + 5))
        wait_pixel "$wid" "$rx" "$ry" == 203858 10 && break
    done
    wait_pixel "$wid" "$rx" "$ry" == 203858 1 || fail "the quick saves' tab lists no save"
    wait_still "$wid" 10 || fail "the load screen never came to rest"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    design_click 700 170
    answer_yes || fail "the quick save's row asked nothing"
    xdotool mousemove --window "$wid" 5 $((STRIP + 530))
    seen=$(wait_scene "$wid" ending2_page3 30) || { keep_shot endings_loaded_wrong; fail "the load did not bring the ending's third page back over its scene ($seen)"; }
    keep_shot endings_loaded
    before=$(wc -l <"$levels")
    wait_levels "$before" 'L([ZM]{0,3}L){19}' 20 || fail "the loaded ending page has no music: $(levels_since "$before")"
    # The pages go on into the backlog: the next page, then the wheel opens
    # it (its back button's face at design 1729, 940), and its back button
    # returns to the page.
    ending_pages ending2_page4
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 4
    read -r bx by < <(at 1729 940)
    wait_near "$wid" "$bx" "$by" 263c68 8 15 || { keep_shot endings_loaded_no_backlog; fail "the loaded ending keeps no backlog"; }
    wait_still "$wid" 10 || fail "the backlog never came to rest"
    design_click 1729 940
    xdotool mousemove --window "$wid" 5 $((STRIP + 530))
    wait_scene "$wid" ending2_page4 30 >/dev/null || fail "the backlog's back button did not return to the page"
    # Back to the title by the button bar.
    to_title() {
        shot "$wid" "$work/shot.rgb" || fail "no screenshot"
        design_click 1520 1040
        answer_yes || fail "the title button asked nothing"
        title_without_movie "$wid" 30
        wait_title "$wid" "$dir" || fail "the title did not settle"
    }
    to_title
    # はじめから after that load: the prologue, then the story from its first
    # page (not at the page loaded before).
    pass_title "$wid" "$dir" || fail "the title did not take the start"
    click_through "$wid" text || fail "the text page was never shown"
    click_through "$wid" story_full || fail "the story did not start at its first page"
    to_title
    title_click "$wid" "$dir" 960 852 600 852 || fail "おまけ did not open the extra menu"
    title_click "$wid" "$dir" 960 576 934 154 || fail "シーン回想 did not open"
    seen=$(wait_scene "$wid" scene_replay 30) || { keep_shot endings_scene_replay; fail "the scene replay screen was not shown ($seen)"; }
    read -r sx sy < <(at 659 231)
    player_click "$wid" "$sx" "$sy" scene_gone "$wid" scene_replay
    xdotool mousemove --window "$wid" 5 $((STRIP + 530))
    seen=$(wait_scene "$wid" ending1_page1 30) || { keep_shot ending1_page1_wrong; fail "scene 1 did not replay from its first page over the lighthouse ($seen)"; }
    keep_shot ending1_page1
    ending_pages ending1_page2 ending1_page3 ending1_page4
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 4
    wait_pixel "$wid" "$tx" "$ty" == b8c8f0 15 || fail "the wheel did not open the backlog in the replay"
    xdotool mousemove --window "$wid" "$ox" "$oy"
    wait_still "$wid" 10 || fail "the backlog never came to rest in the replay"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    design_click 72 110
    answer_yes || fail "the resume button asked nothing in the replay"
    xdotool mousemove --window "$wid" 5 $((STRIP + 530))
    seen=$(wait_scene "$wid" ending1_page2 30) || { keep_shot endings_replay_resumed_wrong; fail "the resume did not bring 真琴's page back over its scene ($seen)"; }
    keep_shot endings_replay_resumed
    # A click a page in the message window's text (design 1200, 960, where
    # the scene replay screen has nothing) until that screen is back.
    back=""
    for page in $(seq 30); do
        player_click "$wid" 600 $((STRIP + 480))
        xdotool mousemove --window "$wid" 5 $((STRIP + 5))
        wait_scene "$wid" scene_replay 3 >/dev/null && { back=1; break; }
    done
    [[ -n "$back" ]] || fail "the replay did not lead back to the scene replay screen"
    read -r sx sy < <(at 1113 231)
    player_click "$wid" "$sx" "$sy" scene_gone "$wid" scene_replay
    xdotool mousemove --window "$wid" 5 $((STRIP + 530))
    seen=$(wait_scene "$wid" harbour_page1 30) || { keep_shot endings_second_replay_wrong; fail "scene 2 did not replay from its first page ($seen)"; }
    keep_shot endings_second_replay
    grep -q "message box" "$work/replay.log" && fail "a message was shown in the replays"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    ;;
unread_flag_file)
    # Saves of each series (written by save_slot, the sixth argument) beside
    # a whole system flag file that another process holds locked, so that
    # the program cannot read it: the start tells it in one box in Japanese
    # that names Save/FLAG000 with the system's words and says the file is
    # left as it is; the story's quick save refuses in one box of its own and
    # moves no slot; nothing is kept aside, and Save/FLAG000 is as it was
    # once the program has ended (nothing more is told at the end). With the
    # lock gone the next start says nothing and the quick save lands.
    slot_tool=$6
    make_game_at unreadflag story.mes
    for slot in 1 101 201; do
        "$slot_tool" "$dir/Save/" $slot "港の夜明け" || fail "the saved game $slot could not be written"
    done
    cp "$dir/Save/FLAG000" "$work/FLAG000.whole"
    cp "$dir/Save/FLAG201" "$work/FLAG201.whole"
    exec 9<"$dir/Save/FLAG000"
    flock -x 9 || fail "the system flag file could not be locked"
    (cd "$dir" && exec ./tavrosel_re 9<&-) >"$work/run.log" 2>&1 &
    pid=$!
    boxes() { grep -c "^\[message box\]" "$work/run.log"; }
    # Until $1 boxes were told, for up to 60 s.
    wait_boxes() {
        local deadline=$((SECONDS + 60))
        until (($(boxes) >= $1)); do
            ((SECONDS < deadline)) || return 1
            sleep 0.2
        done
    }
    wait_boxes 1 || fail "the start told nothing"
    grep -q "Save/FLAG000 を読み込めませんでした。" "$work/run.log" ||
        fail "the message does not name Save/FLAG000"
    grep -q "^プロセスはファイルにアクセスできません。別のプロセスが使用中です。\$" \
        "$work/run.log" || fail "the message does not give the system's words in Japanese"
    grep -q "^ファイルはそのままにしてあります。" "$work/run.log" ||
        fail "the message does not say the file is left as it is"
    wid=$(wait_window) || fail "the main window did not appear"
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown whole"
    design_click 368 1040
    wait_boxes 2 || fail "the quick save told nothing"
    grep -q "セーブできませんでした。" "$work/run.log" || fail "the quick save did not say it failed"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
    [[ $(boxes) == 2 ]] || fail "more than two messages were shown"
    cmp -s "$dir/Save/FLAG000" "$work/FLAG000.whole" || fail "the system flag file changed"
    cmp -s "$dir/Save/FLAG201" "$work/FLAG201.whole" || fail "the quick save's slot changed"
    [[ ! -e "$dir/Save/FLAG202" ]] || fail "the refused quick save moved a slot"
    compgen -G "$dir/Save/FLAG000.bad*" >/dev/null && fail "the whole file was kept aside"
    exec 9<&-
    start "$dir" "$work/second.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown whole again"
    design_click 368 1040
    wait_file "$dir/Save/FLAG202" 60 || fail "the quick save did not land once the file could be read"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    grep -q "message box" "$work/second.log" && fail "a message was shown once the file could be read"
    cmp -s "$dir/Save/FLAG000" "$work/FLAG000.whole" && fail "the quick save did not reach the system flag file"
    ;;
chinese)
    # A player who reads Simplified (1) or Traditional Chinese (2): the
    # engine's own texts and the language tables' lines are drawn from a
    # font of the language. For each: the box that tells of a damaged
    # FLAG000 at the start (drawn by the program, kept as a screenshot), then
    # the opening's language page, whose every character shows a glyph of
    # its own: the cells of one character one picture, of different
    # characters different ones (a font without them draws one and the same
    # box for each).
    for language in 1 2; do
        suffix=$([[ $language == 1 ]] && echo cn || echo tw)
        dir=$(make_game "chinese$language")
        sed -i "s:<Language>3</Language>:<Language>$language</Language>:" "$dir/Save/config.xml"
        grep -q "<Language>$language</Language>" "$dir/Save/config.xml" || fail "the language was not set"
        head -c 1000 /dev/zero >"$dir/Save/FLAG000"
        (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/chinese$language.log" 2>&1 &
        pid=$!
        box=$(wait_small_box) || fail "no message box came for the damaged flag file ($language)"
        wait_pixel "$box" 20 10 "==" 294a7a 10 || fail "the message box was not drawn ($language)"
        shot "$box" "$work/box.rgb" || fail "no screenshot"
        keep_shot "chinese_box_$language"
        ink=$(od -An -v -tx1 -w3 -j $((40 * WIDTH * 3)) -N $((40 * WIDTH * 3)) "$work/box.rgb" |
            sort | uniq | wc -l)
        ((ink > 3)) || fail "the message box shows no text ($language)"
        xdotool key Return
        wid=$(wait_window) || fail "the main window did not appear after the box ($language)"
        skip_movie "$wid"
        pass_title "$wid" "$dir" || fail "the title was never shown ($language)"
        click_through "$wid" text || fail "the text page was never shown ($language)"
        # The text page rests 15 s, then the language page shows for 8 s.
        seen=$(wait_scene "$wid" "language_$suffix" 40) ||
            { keep_shot "chinese_language_wrong_$language"; fail "the language page was not drawn whole ($language): $seen"; }
        keep_shot "chinese_language_$language"
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program ($language)"
        [[ -e "$dir/Save/FLAG000.bad" ]] || fail "the damaged flag file was not kept ($language)"
    done
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "PASS: $case_name"
exit 0
