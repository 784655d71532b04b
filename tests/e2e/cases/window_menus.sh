#!/usr/bin/env bash
# The window and its menus: the menu strip, full screen, a window larger than
# the screen.
# Sourced by run_game.sh: each case_<name> is the end-to-end run <name>.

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

case_menu_strip() {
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
}

case_full_screen_menu_at_rest() {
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
}

case_menu_hover() {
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
}

case_full_screen_window_manager() {
    # Under a window manager (openbox), which frames the window: full screen
    # covers the screen exactly, and each round trip puts the window back
    # where it was.
    command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
    openbox >"$work/openbox.log" 2>&1 &
    wm=$!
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
}

case_window_larger_than_screen() {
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
}

case_full_screen_toggle() {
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
}

# An X server of its own with a screen of $1 (WIDTHxHEIGHT) and openbox on
# it (none with $2 "bare"), stopped with the case; sets DISPLAY to it (the
# run's own display stays in run_display).
small_screen_with_wm() {
    run_display=$DISPLAY
    own_x_server small "$1"
    [[ ${2:-} == bare ]] && return 0
    openbox >"$work/openbox.log" 2>&1 &
    wm=$!
    # The window manager is up once it names itself on the root window.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
        sleep 0.1
    done
    fail "openbox did not start on the small screen"
}

# Window pixels of design point ($1, $2) (the 1920 x 1080 design screen)
# in main window $wid as it is now, whatever its size: the picture fills the
# client area below the strip.
scaled_point() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    echo $(($1 * WIDTH / 1920)) $((STRIP + $2 * (HEIGHT - STRIP) / 1080))
}

# In main window $wid at the title (of a game without a save), whatever the
# window's size: skips the opening movie, waits for the title, then the
# pointer on the drawn 環境設定 lights that button (and no other), and
# clicks on the drawn ゲーム終了 and on the drawn はい of its confirmation end
# the program with 0. $1 names the window in the failures.
pointer_meets_picture() {
    local what=$1 at x y try plate lit
    read -r x y < <(scaled_point 960 540)
    wait_near "$wid" "$x" "$y" 0dde04 40 20
    xdotool mousemove --window "$wid" "$x" "$y" mousedown 3
    sleep 0.3
    xdotool mouseup 3
    xdotool mousemove --window "$wid" 5 $((STRIP + 5))
    read -r x y < <(scaled_point 600 484)
    wait_near "$wid" "$x" "$y" 1c2d4f 14 60 || fail "the title was never shown ($what)"
    # Its menu has faded in once the exit button's plate stays as it is.
    read -r x y < <(scaled_point 600 944)
    plate=""
    for try in $(seq 20); do
        shot "$wid" "$work/poll.rgb" || fail "no screenshot ($what)"
        lit=$(pixel "$work/poll.rgb" "$x" "$y" "$WIDTH")
        [[ $lit == "$plate" ]] && break
        plate=$lit
        sleep 0.3
    done
    # The plate of 環境設定 lights (lighter blue) under the pointer.
    read -r x y < <(scaled_point 960 760)
    xdotool mousemove --window "$wid" "$x" "$y"
    read -r x y < <(scaled_point 600 760)
    wait_near "$wid" "$x" "$y" 2e5482 16 10 ||
        { keep_shot "window_smaller_hover_$what"; fail "the button under the pointer did not light ($what)"; }
    keep_shot "window_smaller_hover_$what"
    read -r x y < <(scaled_point 600 484)
    plate=$(pixel "$work/poll.rgb" "$x" "$y" "$WIDTH")
    lit=$((16#${plate:2:2}))
    ((lit < 0x40)) || fail "はじめから lit with the pointer on 環境設定 ($what: $plate)"
    # ゲーム終了 asks for a confirmation (its frame in the dialog's colour).
    read -r x y < <(scaled_point 960 944)
    for try in 1 2 3; do
        player_click "$wid" "$x" "$y"
        read -r at < <(scaled_point 572 388)
        wait_near "$wid" ${at% *} ${at#* } "$DIALOG_COLOUR" 8 10 && break
    done
    wait_near "$wid" ${at% *} ${at#* } "$DIALOG_COLOUR" 8 1 ||
        fail "a click on the drawn ゲーム終了 did not ask to quit ($what)"
    read -r x y < <(scaled_point 808 561)
    xdotool mousemove --window "$wid" "$x" "$y"
    wait_still "$wid" 30 || step "the confirmation did not come to rest ($what)"
    keep_shot "window_smaller_quit_$what"
    for try in 1 2 3; do
        player_click "$wid" "$x" "$y"
        wait_exit 15 && break
        step "the program still runs: はい is pressed again"
    done
    kill -0 "$pid" 2>/dev/null && fail "a click on the drawn はい did not end the program ($what)"
    [[ $status == 0 ]] || fail "exit code $status ($what)"
}

case_window_smaller_than_asked() {
    # The settings file is lost: its defaults ask for a 1920 x 1080 window,
    # which a 1280 x 800 screen under a window manager (openbox, which
    # frames the window) cannot hold. The window comes up as the largest of
    # its shape that fits with its frame, and the pointer meets the picture
    # scaled into it. Then, on the run's own screen without a window manager,
    # a window made smaller from outside (xdotool) does the same.
    command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
    small_screen_with_wm 1280x800
    dir=$(make_game smaller)
    rm "$dir/Save/config.xml"
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    # Where the window manager has put it: the same in two looks 0.5 s apart.
    local placed="" frame left right top bottom ax ay
    for _ in $(seq 20); do
        frame=$(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null)
        eval "$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { print "ax=" $NF }
                                           /Absolute upper-left Y/ { print "ay=" $NF }
                                           /Width:/ { print "WIDTH=" $NF } /Height:/ { print "HEIGHT=" $NF }')"
        [[ "$frame $ax,$ay ${WIDTH}x$HEIGHT" == "$placed" && $frame == *=* ]] && break
        placed="$frame $ax,$ay ${WIDTH}x$HEIGHT"
        sleep 0.5
    done
    [[ $frame == *=* ]] || fail "the window manager told no frame"
    IFS=', ' read -r left right top bottom <<<"${frame#*= }"
    step "placed at $ax,$ay ${WIDTH}x$HEIGHT, frame $left $right $top $bottom"
    ((ax - left >= 0 && ay - top >= 0 && ax + WIDTH + right <= 1280 && ay + HEIGHT + bottom <= 800)) ||
        fail "the window ${WIDTH}x$HEIGHT at $ax,$ay with its frame ($frame) does not fit the 1280x800 screen"
    ((WIDTH + left + right == 1280 || HEIGHT + top + bottom == 800)) ||
        fail "the window ${WIDTH}x$HEIGHT is not the largest that fits"
    # The shape asked for: the client area below the strip 16:9 (to a row).
    local rows=$((HEIGHT - STRIP)) want=$((WIDTH * 9 / 16))
    ((rows >= want - 1 && rows <= want + 1)) || fail "the client area ${WIDTH}x$rows is not 16:9"
    pointer_meets_picture "fitted to the small screen"

    # A window made smaller from outside, on the run's own screen.
    export DISPLAY=$run_display
    dir=$(make_game resized)
    start "$dir" "$work/run2.log"
    wid=$(wait_window) || fail "the main window did not appear on the run's screen"
    xdotool windowsize "$wid" 640 380
    wait_geometry "$wid" "*,* 640x380" 10 || fail "the window was not made smaller: ${WIDTH}x$HEIGHT"
    pointer_meets_picture "made smaller from outside"
}

case_full_screen_wide_screen() {
    # Full screen on a 16:10 screen (1280 x 800) of a bare X server: the
    # picture (1280 x 720) between black bands above and below it, and the
    # menu that opens at the picture's top readable (light text on the
    # strip's dark ground).
    small_screen_with_wm 1280x800 bare
    start_at_text_page wide
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key alt+Return
    wait_geometry "$wid" "0,0 1280x800" 10 || fail "full screen is ${WIDTH}x$HEIGHT at $X,$Y"
    xdotool mousemove 640 600
    # The bands: every pixel of the top and bottom 40 rows black, the
    # picture between them.
    local band
    until_true 10 bands_black || { keep_shot full_screen_wide_bands; fail "the bands are not black"; }
    keep_shot full_screen_wide
    xdotool mousemove 640 300
    sleep 0.2
    xdotool mousemove 640 40
    wait_pixel "$wid" 1000 50 "==" 242424 15 || fail "the full-screen menu did not open at the picture's top"
    bright_in_box "$work/poll.rgb" "$WIDTH" 4 41 300 59 || fail "the menu's titles are not readable"
    shot "$wid" "$work/poll.rgb"
    keep_shot full_screen_wide_menu
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}

# True when the last full-screen screenshot of $wid (1280 x 800) has black
# bands of 40 rows above and below a picture that is not black.
bands_black() {
    shot "$wid" "$work/poll.rgb" || return 1
    local y
    for y in 0 20 39 760 780 799; do
        od -An -v -tx1 -j $((y * 1280 * 3)) -N $((1280 * 3)) "$work/poll.rgb" | grep -q '[1-9a-f]' && return 1
    done
    [[ $(pixel "$work/poll.rgb" 640 400 1280) != 000000 ]]
}

# Until file $1 has a line matching $2, for up to $3 seconds, while the
# program runs.
wait_log() {
    local deadline=$((SECONDS + $3))
    until grep -q "$2" "$1" 2>/dev/null; do
        kill -0 "$pid" 2>/dev/null || return 1
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

case_display_lost_wayland() {
    # On a Wayland display (Weston, in a window of the run's X display): when
    # the compositor ends, the program ends by itself within seconds, with
    # exit code 1 and the line that tells it, after writing what a quit
    # writes (the settings).
    command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }
    local runtime=$work/runtime compositor t0 ms
    mkdir -m 700 "$runtime"
    XDG_RUNTIME_DIR=$runtime setpriv --pdeathsig KILL weston --backend=x11-backend.so --use-pixman \
        --width=1024 --height=768 --socket=wayland-e2e --idle-time=0 --no-config \
        >"$work/weston.log" 2>&1 &
    compositor=$!
    for _ in $(seq 300); do
        [[ -S $runtime/wayland-e2e ]] && break
        sleep 0.1
    done
    [[ -S $runtime/wayland-e2e ]] || fail "Weston did not start"
    dir=$(make_game wayland)
    touch -d "2000-01-01" "$dir/Save/config.xml"
    (cd "$dir" && exec env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-e2e \
        SDL_VIDEODRIVER=wayland ./tavrosel_re) >"$work/run.log" 2>&1 &
    pid=$!
    wait_log "$work/run.log" "first frame shown" 60 || fail "the program showed no frame on Wayland"
    t0=$(date +%s%N)
    kill -TERM "$compositor"
    wait "$compositor" 2>/dev/null
    wait_exit 20 || fail "the program did not end when the compositor went away"
    ms=$((($(date +%s%N) - t0) / 1000000))
    echo "the program ended $ms ms after the compositor went away"
    [[ $status == 1 ]] || fail "exit code $status after the compositor went away"
    ((ms < 5000)) || fail "the program ended $ms ms after the compositor went away"
    grep -q "the connection to the display is lost" "$work/run.log" || fail "the end was not told"
    [[ -n $(find "$dir/Save/config.xml" -newermt "2001-01-01") ]] || fail "config.xml was not written"
}
