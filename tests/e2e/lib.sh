#!/usr/bin/env bash
# The helpers every end-to-end case uses, sourced by run_game.sh (which sets
# case_name, program, game, reference, pictures, movie, screenshot, work and
# title before it): starting the program in a copy of the game, waiting for
# its window and its looks, screenshots and their judgement. The helpers of
# one theme (a player's input, the title, the story, screenshots taken back
# to back, message boxes of their own) are in lib/, sourced after this file.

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

# Starts an X server of the case's own, which the case may end, and makes it
# the display of what follows; sets xserver (its pid) and DISPLAY.
own_x_server() {
    local number
    rm -f "$work/displayfd"
    mkfifo "$work/displayfd"
    setpriv --pdeathsig KILL Xvfb -displayfd 3 -nolisten tcp -screen 0 2048x1536x24 \
        3>"$work/displayfd" >"$work/xvfb_$1.log" 2>&1 &
    xserver=$!
    read -r -t 60 number <"$work/displayfd"
    [[ $number =~ ^[0-9]+$ ]] || fail "no X server of the case's own could be started"
    export DISPLAY=:$number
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

# Saves the last screenshot as $E2E_SHOTS/$1.png when that folder is given,
# for a person to look at.
keep_shot() {
    [[ -n "${E2E_SHOTS:-}" ]] || return 0
    # Opaque: the X server keeps a byte beside each pixel of a 24-bit window
    # that is no alpha, whatever the renderer wrote into it.
    ffmpeg -loglevel error -y -i "$work/shot.xwd" -pix_fmt rgb24 "$E2E_SHOTS/$1.png"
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

# Window pixels of a point of the 1920 x 1080 design screen.
at() { echo $(($1 / 2)) $((STRIP + $2 / 2)); }
