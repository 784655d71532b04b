#!/usr/bin/env bash
# Screenshots taken back to back, judged while they are taken: for a state
# shown too shortly to be sure of with polls.
# Sourced by run_game.sh after lib.sh.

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
