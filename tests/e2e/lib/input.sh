#!/usr/bin/env bash
# A player's input: clicks and presses held as a player holds them, the
# menu strip's items, and the confirmation dialog and its answer.
# Sourced by run_game.sh after lib.sh.

# Window pixels of the confirmation dialog (centred on the 1920 x 1080 design
# screen shown at 960 x 540): inside its frame, and the centres of its first
# and second buttons.
DIALOG_X=286 DIALOG_Y=$((STRIP + 194)) DIALOG_COLOUR=1e2a44

YES_X=404 NO_X=555 BUTTON_Y=$((STRIP + 281))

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

# Presses the button at x $2, y $3 of window $1 for 0.3 s.
short_press() {
    xdotool mousemove --window "$1" "$2" "$3" mousedown 1
    step "short press at $2,$3"
    sleep 0.3
    xdotool mouseup 1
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

# True once the confirmation dialog is gone from window $1 (see program_runs
# for the program's end).
dialog_gone() {
    program_runs || return 0
    shot "$1" "$work/poll.rgb" && [[ $(pixel "$work/poll.rgb" "$DIALOG_X" "$DIALOG_Y" "$WIDTH") != "$DIALOG_COLOUR" ]]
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

# Switches the exit confirmation off in the settings of game folder $1.
no_exit_confirmation() {
    sed -i 's:^<Config>$:<Config><Dialog><01><Enable>0</Enable></01></Dialog>:' "$1/Save/config.xml"
    grep -q "<01><Enable>0</Enable></01>" "$1/Save/config.xml" || fail "the setting was not made"
}
