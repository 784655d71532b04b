#!/usr/bin/env bash
# Runs the real program in a temporary copy of the sample game on a virtual
# X display and checks what a player would see and what it leaves behind.
#
#   run_game.sh CASE PROGRAM SAMPLE_GAME_FOLDER REFERENCE_FRAME PICTURES_FOLDER [MOVIE]
#
# REFERENCE_FRAME (tests/e2e/reference_frame.cpp) composes the frames the
# screenshots are compared with from PICTURES_FOLDER; the screenshot tool
# beside it (screenshot.cpp) reads the screenshots and compares them.
# The cases are in cases/, one file a theme (start-up, the files read at
# start-up, message boxes and the program's end, the story and input, saves
# and loads, settings, the window and its menus, extras and endings), each
# case a function case_<name> with the helpers only its theme uses; the
# helpers they share are in lib.sh and, by theme, in lib/.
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

here=$(dirname "$(readlink -f "$0")")
# shellcheck source=lib.sh
source "$here/lib.sh"
for file in "$here"/lib/*.sh "$here"/cases/*.sh; do
    # shellcheck disable=SC1090
    source "$file"
done
if [[ $(type -t "case_$case_name") != function ]]; then
    echo "unknown case $case_name"
    exit 2
fi
# The case sees the run's own arguments (a tool some cases take comes sixth)
"case_$case_name" "$@"
echo "PASS: $case_name"
exit 0
