#!/usr/bin/env bash
# Start-up: the opening movie, the title, the single instance, the sound
# and its loudness, the language.
# Sourced by run_game.sh: each case_<name> is the end-to-end run <name>.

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
