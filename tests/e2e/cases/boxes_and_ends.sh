#!/usr/bin/env bash
# Message boxes and the program's end: boxes before and inside the main
# window, SIGTERM while the program waits or shows a box, the display
# lost under it.
# Sourced by run_game.sh: each case_<name> is the end-to-end run <name>.

case_message_boxes() {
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
        box_shows_text 16 || fail "the message box shows no text ($answer)"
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
}

case_term_while_waiting() {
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
}

case_term_at_start_box() {
    # SIGTERM while a start-up message box waits for its OK ends the program
    # at once, with no answer to the box: the boxes of a lost config.xml and
    # of a damaged one (before the main window is made) and of a damaged
    # system flag file (the start script's, before it shows the main
    # window), each in a window of its own. Before the main window is made
    # nothing is written (no config.xml in place of the lost or damaged
    # one); at the flag file's box only the settings are: the read-text
    # record stays as it was.
    local record
    for broken in lost damaged flags; do
        dir=$(make_game "term_$broken")
        case $broken in
            lost) rm "$dir/Save/config.xml" ;;
            damaged) echo "garbage <<" >"$dir/Save/config.xml" ;;
            flags) truncate -s 1000 "$dir/Save/FLAG000" ;;
        esac
        record=$(cat "$dir/Save/onemes.dat" 2>/dev/null | md5sum)
        (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/$broken.log" 2>&1 &
        pid=$!
        if ! box=$(wait_small_box); then
            # Before the SIGTERM nothing may answer the box: a box answered
            # by its default is logged as such.
            grep -q "(answered" "$work/$broken.log" &&
                fail "the message box was answered by itself before it was seen ($broken)"
            fail "no message box came ($broken)"
        fi
        wait_pixel "$box" 20 10 "==" 294a7a 10 || fail "the message box was not drawn ($broken)"
        t0=$(date +%s%N)
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program while the box was up ($broken)"
        ms=$((($(date +%s%N) - t0) / 1000000))
        [[ $status == 0 ]] || fail "exit code $status after SIGTERM ($broken)"
        echo "SIGTERM with the start-up box up ($broken) answered after $ms ms"
        ((ms < 5000)) || fail "SIGTERM with the box up was answered after $ms ms ($broken)"
        [[ $(count_windows) == 0 ]] || fail "a window stayed after SIGTERM ($broken)"
        if [[ $broken == flags ]]; then
            [[ $(cat "$dir/Save/onemes.dat" 2>/dev/null | md5sum) == "$record" ]] ||
                fail "SIGTERM at the flag file's box wrote the read-text record"
        else
            [[ ! -e $dir/Save/config.xml ]] || fail "SIGTERM before the main window wrote config.xml ($broken)"
        fi
    done
}

case_display_lost() {
    # The game's X server ends (a logout without a session manager, a crash
    # of the display, a dropped remote display) at the title, then at the
    # text page, each just after Alt+Enter switched to full screen: the
    # program ends by itself within seconds, with exit code 1, and
    # config.xml keeps the full screen. At the text page it has also written
    # what a quit writes: the page read in the read-text record, the flags
    # kept across starts. The server is ended by SIGTERM at the title and
    # killed outright at the text page.
    local where signal outer=$DISPLAY
    for where in title text; do
        own_x_server "$where"
        if [[ $where == title ]]; then
            dir=$(make_game lost_title)
            start "$dir" "$work/$where.log"
            wid=$(wait_window) || fail "the main window did not appear ($where)"
            skip_movie "$wid"
            wait_title "$wid" "$dir" || fail "the title was never shown"
            signal=TERM
        else
            dir=$(make_game lost_text)
            start_past_title "$dir" "$work/$where.log"
            # Read once shown; on a loaded machine its rest may end before
            # it is judged whole: the record below tells whether it showed.
            click_through "$wid" text >/dev/null || step "the text page was not judged whole"
            signal=KILL
        fi
        xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
        xdotool key alt+Return
        for _ in $(seq 50); do
            eval "$(xdotool getwindowgeometry --shell "$wid")"
            [[ ${WIDTH}x$HEIGHT == 2048x1536 ]] && break
            sleep 0.2
        done
        [[ ${WIDTH}x$HEIGHT == 2048x1536 ]] || fail "Alt+Enter did not switch to full screen ($where)"
        # The switch is over (and the mode taken) once the full-screen menu
        # opens at the picture's top (row 192).
        xdotool mousemove 1000 800
        sleep 0.2
        xdotool mousemove 1000 192
        wait_pixel "$wid" 1500 202 "==" 242424 15 || fail "the full-screen menu did not open ($where)"
        t0=$(date +%s%N)
        kill -$signal "$xserver"
        wait "$xserver" 2>/dev/null
        wait_exit 20 || fail "the program did not end when its display went away ($where)"
        ms=$((($(date +%s%N) - t0) / 1000000))
        echo "the program ended $ms ms after its display went away ($where)"
        [[ $status == 1 ]] || fail "exit code $status after the display went away ($where)"
        ((ms < 5000)) || fail "the program ended $ms ms after its display went away ($where)"
        grep -q "the connection to the display is lost" "$work/$where.log" ||
            fail "the end was not told ($where)"
        [[ $(xml_value "$dir/Save/config.xml" Status) == 2 ]] ||
            fail "config.xml does not keep the full screen ($where)"
        if [[ $where == text ]]; then
            record=$(od -An -tx1 "$dir/Save/onemes.dat" 2>/dev/null | tr -d ' \n')
            # Message 0, the text page, is the first byte's top bit.
            [[ -n $record ]] && ((16#${record:0:2} & 0x80)) ||
                fail "the read-text record '$record' lacks the text page"
        fi
        grep -q "message box" "$work/$where.log" && fail "a message was shown ($where)"
    done
    # The next start, on the run's own display and in the window (the start
    # script shows it once it has read the kept files back), reads the
    # record and the kept flags back without a message (message 1: the
    # record said the page was read; message 2: the kept flag did), and its
    # SIGTERM writes them, the record's eight bytes (every page of the game).
    export DISPLAY=$outer
    sed -i 's:<Status>2</Status>:<Status>1</Status>:' "$dir/Save/config.xml"
    start "$dir" "$work/again.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the next start"
    [[ $status == 0 ]] || fail "exit code $status after SIGTERM"
    grep -q "message box" "$work/again.log" && fail "a message was shown at the next start"
    record=$(od -An -tx1 "$dir/Save/onemes.dat" | tr -d ' \n')
    [[ $record == e000000000000000 ]] || fail "after the next start the record is '$record', not e000000000000000"
}
