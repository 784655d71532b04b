#!/usr/bin/env bash
# Start-up and files: the opening, the title, the single instance, damaged or
# missing settings and flag files, message boxes, signals, the language.
# Sourced by run_game.sh: each case_<name> is the end-to-end run <name>.

# True when the box's screenshot ($work/box.rgb) shows text: more than three
# colours in the $1 rows (40 when not given) below its 40th.
box_shows_text() {
    local ink
    ink=$(od -An -v -tx1 -w3 -j $((40 * WIDTH * 3)) -N $((${1:-40} * WIDTH * 3)) "$work/box.rgb" |
        sort | uniq | wc -l)
    ((ink > 3))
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

count_windows() {
    xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | wc -l
}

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

case_title() {
    # After the opening movie the title: the main menu fades in over the
    # title picture, "つづきから" and "ロード" in their disabled pictures (no
    # save yet); the arrow keys walk the buttons that can be chosen, also
    # with the pointer outside the window, and Return on "はじめから" leads
    # into the story's first scene.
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
    # Then by the keys alone, the pointer left outside the window (which
    # keeps the keyboard): Down goes to はじめから, the next Down passes over
    # the disabled つづきから and ロード to 環境設定, Up comes back to
    # はじめから, each in its pointed-at picture; Return takes the start.
    xdotool mousemove 2040 1530
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    read -r sx sy < <(design_to_window 600 484 "$dir" "$wid")
    read -r cx cy < <(design_to_window 600 760 "$dir" "$wid")
    # The plates at rest (the menu's fade-in over) are what goes out again.
    wait_still "$wid" 20 || fail "the title never came to rest"
    start_rest=$(pixel "$work/still_a.rgb" "$sx" "$sy" "$WIDTH")
    settings_rest=$(pixel "$work/still_a.rgb" "$cx" "$cy" "$WIDTH")
    # The plate at $1 $2 lit (far from its rest colour $3) and the one at $4
    # $5 at rest ($6).
    lit_and_out() {
        local now out k d far=0
        shot "$wid" "$work/poll.rgb" || return 1
        now=$(pixel "$work/poll.rgb" "$1" "$2" "$WIDTH")
        out=$(pixel "$work/poll.rgb" "$4" "$5" "$WIDTH")
        for k in 0 2 4; do
            d=$((16#${now:k:2} - 16#${3:k:2}))
            ((d > 24 || d < -24)) && far=1
        done
        ((far)) && [[ $out == "$6" ]]
    }
    key_to() { # key, then the plate that lights and the one that goes out
        xdotool key "$1"
        step "key $1"
        until_true 10 lit_and_out "${@:2}"
    }
    key_to Down "$sx" "$sy" "$start_rest" "$cx" "$cy" "$settings_rest" ||
        { keep_shot title_down_none; fail "Down with the pointer outside the window pointed at no button"; }
    key_to Down "$cx" "$cy" "$settings_rest" "$sx" "$sy" "$start_rest" ||
        { keep_shot title_down_disabled; fail "the second Down did not pass over the disabled buttons to 環境設定"; }
    key_to Up "$sx" "$sy" "$start_rest" "$cx" "$cy" "$settings_rest" ||
        { keep_shot title_up; fail "Up did not come back to はじめから"; }
    xdotool key Return
    step "key Return"
    # The first scene rests five seconds; a slow poll may find the second.
    burst_scene "$wid" first 30 >/dev/null || wait_scene "$wid" second 30 >/dev/null ||
        fail "the story did not follow the title"
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}

case_opening_movie() {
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
    # SIGTERM writes them.
    export DISPLAY=$outer
    sed -i 's:<Status>2</Status>:<Status>1</Status>:' "$dir/Save/config.xml"
    start "$dir" "$work/again.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the next start"
    [[ $status == 0 ]] || fail "exit code $status after SIGTERM"
    grep -q "message box" "$work/again.log" && fail "a message was shown at the next start"
    record=$(od -An -tx1 "$dir/Save/onemes.dat" | tr -d ' \n')
    [[ $record == e0 ]] || fail "after the next start the record is '$record', not e0"
}

case_startup_single_instance() {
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
}

case_missing_config() {
    dir=$(make_game noconfig)
    rm "$dir/Save/config.xml"
    LC_ALL=C.UTF-8 start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    # The first box says in words what happened, with the save folder the
    # new file is written into (in the defaults' language: English here);
    # the second is the error itself.
    grep -q "config.xml is not in the save folder, so the game runs on the default settings" \
        "$work/run.log" || fail "the first message does not say that config.xml is missing"
    grep -q "^$dir/Save/ (answered" "$work/run.log" || fail "no message with the save folder"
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
}

case_broken_config() {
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
}

case_broken_files() {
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
    box_shows_text || fail "the message box shows no text"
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
}

case_unwritable_config() {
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
}

case_failed_object() {
    dir=$(make_game broken)
    rm "$dir/script.arc"
    start "$dir" "$work/run.log"
    wait_exit 30 || fail "the program did not end by itself"
    [[ $status != 0 ]] || fail "a failed start ended with exit code 0"
    grep -q "ファイルが見つかりません" "$work/run.log" || fail "no message naming the failure"
    grep -q "script.arc" "$work/run.log" || fail "the message does not name the missing archive"
    grep -qi "terminate" "$work/run.log" && fail "the program was terminated"
    [[ -s "$dir/Save/config.xml" ]] || fail "config.xml was not written"
}

case_sound() {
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
}

case_music_loudness() {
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
}

case_movie_skip_keys() {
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
}

case_broken_flag_file() {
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
    box_shows_text || fail "the message box shows no text"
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
}

case_unread_flag_file() {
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
}

case_unreadable_files() {
    # Settings and flag files that are there but cannot be read, here a
    # folder in the place of each. config.xml: one box names it as the
    # player finds it with the system's words (in the defaults' language,
    # English here), the game runs on the defaults, and nothing is kept
    # aside or written over it, also at the end. FLAG000 and SP_FLAG000 (in
    # a game whose player reads Japanese): one box each, naming the file with
    # the system's words and which saves refuse; the start script's read of
    # FLAG000 says nothing more. Each box is kept as a screenshot, the flag
    # files' in Japanese (3) and in English (0).
    boxes() { grep -c "^\[message box\]" "$1"; }
    dir=$(make_game unreadconfig)
    mv "$dir/Save/config.xml" "$work/config.xml"
    mkdir "$dir/Save/config.xml"
    cp "$work/config.xml" "$dir/Save/config.xml/inside"
    LC_ALL=C.UTF-8 start "$dir" "$work/config.log"
    wid=$(wait_window) || fail "the main window did not appear (config.xml)"
    grep -q ": Save/config.xml could not be read\.$" "$work/config.log" ||
        fail "the message does not name Save/config.xml"
    grep -q "^A folder stands where the file should be\.$" "$work/config.log" ||
        fail "the message does not give the system's words"
    grep -q "^The settings were reset to their defaults for this run\. The file was left as it is" \
        "$work/config.log" || fail "the message does not say the file is left as it is"
    # The defaults: the window of the original screen size (1920 x 1080).
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [[ "$WIDTH" == 1920 ]] || fail "window width $WIDTH is not the default 1920"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program (config.xml)"
    [[ $status == 0 ]] || fail "exit code $status (config.xml)"
    [[ $(boxes "$work/config.log") == 1 ]] || fail "more than one message for config.xml"
    cmp -s "$work/config.xml" "$dir/Save/config.xml/inside" || fail "the folder in config.xml's place changed"
    compgen -G "$dir/Save/config.xml.*" >/dev/null && fail "something was kept or written beside config.xml"
    (cd "$dir" && exec env -u TAVROSEL_HEADLESS LC_ALL=C.UTF-8 ./tavrosel_re) >"$work/config_box.log" 2>&1 &
    pid=$!
    box=$(wait_small_box) || fail "no message box came for config.xml"
    wait_pixel "$box" 20 10 "==" 294a7a 10 || fail "the message box was not drawn (config.xml)"
    keep_shot unreadable_config_box
    xdotool key Return
    wid=$(wait_window) || fail "the main window did not appear after the box (config.xml)"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program (config.xml box)"

    dir=$(make_game unreadflags)
    for name in FLAG000 SP_FLAG000; do
        rm -rf "$dir/Save/$name"
        mkdir "$dir/Save/$name"
        echo "a folder" >"$dir/Save/$name/inside"
    done
    # The start script reads FLAG000 before it shows the main window.
    start "$dir" "$work/flags.log"
    wid=$(wait_window) || fail "the main window did not appear (flag files)"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program (flag files)"
    [[ $status == 0 ]] || fail "exit code $status (flag files)"
    grep -q ": Save/FLAG000 を読み込めませんでした。$" "$work/flags.log" ||
        fail "the message does not name Save/FLAG000"
    grep -q ": Save/SP_FLAG000 を読み込めませんでした。$" "$work/flags.log" ||
        fail "the message does not name Save/SP_FLAG000"
    [[ $(grep -c "^ファイルがあるべき場所にフォルダーがあります。$" "$work/flags.log") == 2 ]] ||
        fail "the messages do not give the system's words"
    grep -q "^ファイルはそのままにしてあります。読み込めるようになるまでセーブはできません。 (answered" \
        "$work/flags.log" || fail "FLAG000's message does not say that the game cannot be saved"
    grep -q "^ファイルはそのままにしてあります。読み込めるようになるまで、このファイルを使うセーブはできません（通常のセーブはできます）。 (answered" \
        "$work/flags.log" || fail "SP_FLAG000's message does not say which saves refuse"
    [[ $(boxes "$work/flags.log") == 2 ]] || fail "more than one message for each flag file"
    grep -q "start.mes(" "$work/flags.log" && fail "the start script's read told the file again"
    for name in FLAG000 SP_FLAG000; do
        [[ $(<"$dir/Save/$name/inside") == "a folder" ]] || fail "the folder in $name's place changed"
        compgen -G "$dir/Save/$name.bad*" >/dev/null && fail "$name was kept aside"
    done
    for language in 3 0; do
        sed -i "s:<Language>[0-9]</Language>:<Language>$language</Language>:" "$dir/Save/config.xml"
        grep -q "<Language>$language</Language>" "$dir/Save/config.xml" || fail "the language was not set"
        (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/flags$language.log" 2>&1 &
        pid=$!
        for name in FLAG000 SP_FLAG000; do
            box=$(wait_small_box) || fail "no message box came for $name ($language)"
            wait_pixel "$box" 20 10 "==" 294a7a 10 || fail "the message box was not drawn ($name, $language)"
            keep_shot "unreadable_${name}_box_$language"
            xdotool key Return
            for _ in $(seq 50); do
                xdotool getwindowname "$box" >/dev/null 2>&1 || break
                sleep 0.1
            done
        done
        wid=$(wait_window) || fail "the main window did not appear after the boxes ($language)"
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program ($language)"
    done
}

case_chinese() {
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
        box_shows_text || fail "the message box shows no text ($language)"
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
}

# The box over the main window whose title bar crosses the column x 300:
# waits up to 60 s for it (a loaded machine draws the first frames late)
# and prints the bar's y.
wait_box_in_window() {
    local wid=$1 deadline=$((SECONDS + 60)) y
    while ((SECONDS < deadline)); do
        sleep 0.2
        shot "$wid" "$work/shot.rgb" || continue
        for ((y = 120; y < 400; y += 3)); do
            [[ $(pixel "$work/shot.rgb" 300 $y "$WIDTH") == 294a7a ]] && { echo "$y"; return 0; }
        done
    done
    return 1
}

case_missing_archives() {
    # An archive the game cannot open, told in the player's language
    # (English 0, Japanese 3): the engine's own words stay, and the box adds
    # the file and why. Without data.arc or movie.arc the game does not
    # start: one box, drawn by the program before the main window (kept as a
    # screenshot), then exit code 1. Without voice.arc the story plays
    # without voices after one box over it; with /Config/Voice/Error 0 only
    # the terminal is told. Each box's words come from a run that answers
    # boxes by itself.
    local language archive reason log
    for language in 0 3; do
        reason=$([[ $language == 0 ]] && echo "The system cannot find the file specified." ||
            echo "指定されたファイルが見つかりません。")
        for archive in data.arc movie.arc; do
            dir=$(make_game "missing_${archive%.arc}_$language")
            sed -i "s:<Language>3</Language>:<Language>$language</Language>:" "$dir/Save/config.xml"
            grep -q "<Language>$language</Language>" "$dir/Save/config.xml" || fail "the language was not set"
            rm "$dir/$archive"
            log=$work/${archive%.arc}_$language.log
            start "$dir" "$log"
            wait_exit 30 || fail "the program did not end by itself ($archive, $language)"
            [[ $status == 1 ]] || fail "exit code $status without $archive ($language)"
            [[ $(grep -c "^\[message box\]" "$log") == 1 ]] || fail "not one box without $archive ($language)"
            grep -q "ファイルが見つかりません" "$log" || fail "the archive's own words are gone ($archive)"
            grep -q "^$archive\$" "$log" || fail "the box does not name $archive ($language)"
            grep -qF "$reason" "$log" || fail "the box does not say why in language $language ($archive)"
            if [[ $language == 0 ]]; then
                grep -q "The archive file could not be opened." "$log" ||
                    fail "the box does not say in English what failed ($archive)"
            fi
            if [[ $archive == movie.arc ]]; then
                grep -q "Failed to create the MediaManager Object" "$log" ||
                    fail "the movie player's own words are gone ($language)"
            fi
            (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/drawn.log" 2>&1 &
            pid=$!
            box=$(wait_small_box) || fail "no message box came without $archive ($language)"
            wait_pixel "$box" 20 10 "==" 294a7a 10 || fail "the box was not drawn ($archive, $language)"
            shot "$box" "$work/box.rgb" || fail "no screenshot"
            keep_shot "missing_${archive%.arc}_$language"
            box_shows_text || fail "the box shows no text ($archive, $language)"
            xdotool key Return
            wait_exit 30 || fail "the program did not end after the box ($archive, $language)"
            [[ $status == 1 ]] || fail "exit code $status after the drawn box ($archive, $language)"
        done
    done

    make_game_at novoice story.mes
    sed -i 's:<Language>3</Language>:<Language>0</Language>:' "$dir/Save/config.xml"
    rm "$dir/voice.arc"
    start "$dir" "$work/voice_told.log"
    for _ in $(seq 300); do
        grep -q "^\[message box\]" "$work/voice_told.log" && break
        sleep 0.1
    done
    grep -q "^\[message box\]" "$work/voice_told.log" || fail "no box without voice.arc"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program (voice)"
    for words in "Failed to create the Sound Archive File" "ファイルが見つかりません" "^voice.arc\$" \
        "The archive file could not be opened." "The system cannot find the file specified."; do
        grep -q "$words" "$work/voice_told.log" || fail "the box without voice.arc lacks: $words"
    done
    [[ $(grep -c "^\[message box\]" "$work/voice_told.log") == 1 ]] || fail "not one box without voice.arc"
    (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/voice.log" 2>&1 &
    pid=$!
    wid=$(wait_window) || fail "the main window did not appear (voice)"
    bar=$(wait_box_in_window "$wid") || { keep_shot missing_voice_not_seen; fail "no box was drawn without voice.arc"; }
    wait_still "$wid" 10
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot missing_voice_0
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key Return
    wait_pixel "$wid" 300 "$bar" "!=" 294a7a 10 || fail "Enter did not answer the box (voice)"
    wait_scene "$wid" story_full 30 || fail "the story did not go on without voice.arc"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program (voice)"
    # Told on the terminal alone when the game maker says so.
    sed -i 's:^<Config>$:<Config><Voice><Error>0</Error></Voice>:' "$dir/Save/config.xml"
    grep -q "<Error>0</Error>" "$dir/Save/config.xml" || fail "the voice error setting was not set"
    start "$dir" "$work/voice_silent.log"
    wid=$(wait_window) || fail "the main window did not appear (silent)"
    wait_scene "$wid" story_full 30 || fail "the story did not start without voice.arc (silent)"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program (silent)"
    grep -q "^\[message box\]" "$work/voice_silent.log" && fail "a box came with /Config/Voice/Error 0"
    grep -q 'no archive "voice.arc"' "$work/voice_silent.log" || fail "the terminal was not told (silent)"
}
