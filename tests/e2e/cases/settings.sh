#!/usr/bin/env bash
# Settings: the settings and sound settings pages, confirmations, the window
# size dialog, the version dialog, quitting.
# Sourced by run_game.sh: each case_<name> is the end-to-end run <name>.

case_settings() {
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
        choose_menu_item "$wid" 180 190 40 &&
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
}

case_confirmations() {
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
    player_click "$wid" "$YES_X" "$BUTTON_Y" ended_or dialog_gone "$wid"
    wait_exit 20 || fail "はい did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
    [[ -f "$dir/Save/FLAG000" ]] || fail "the system flag file was not written"
    grep -q "message box" "$work/run.log" && fail "a message was shown"
}

# True once the window (wid) is $1 x $2 (its client area, the strip below
# which is part of the window); sets X, Y, WIDTH and HEIGHT to its place and
# size. Fails the case if the program has ended.
window_size_is() {
    kill -0 "$pid" 2>/dev/null || fail "the program ended while the window settings were open"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    ((WIDTH == $1 && HEIGHT == STRIP + $2))
}

# Waits up to 30 s for the window to be $1 x $2 ($3 tells what gave it).
wait_window_size() {
    local deadline
    deadline_in deadline 30
    until window_size_is "$1" "$2"; do
        ((${EPOCHREALTIME//[!0-9]/} < deadline)) ||
            fail "$3 did not give the window $1 x $2 (it is ${WIDTH}x$((HEIGHT - STRIP)))"
        sleep 0.2
    done
    step "$3: the window is $1 x $2"
}

# The dialog (460 x 380 below its 20-pixel title bar) centred over the
# client area of the window as it is now: the window pixels of its size
# slider's knob at $1 per cent (the slider is 388 pixels wide at 36, 100 of
# the dialog; its 10-pixel knob runs 374 pixels from 50 to 200) in KNOB_X,
# KNOB_Y, and of a point of its title bar in TITLE_X, TITLE_Y.
knob_at() {
    local x=$(((WIDTH - 460) / 2)) y=$((STRIP + (HEIGHT - STRIP - 380) / 2))
    KNOB_X=$((x + 43 + 374 * ($1 - 50) / 150)) KNOB_Y=$((y + 114))
    TITLE_X=$((x + 50)) TITLE_Y=$((y + 10))
}

# Presses the knob at $1 per cent and drags it by $2 pixels (to the right
# when positive) in steps of 10 as a hand does, then holds the button: the
# window takes the size of where the knob was dragged, $3 x $4, and keeps it
# while the button is held and once it is let go. The dialog keeps its place
# on the screen while the window changes under it (the knob stays under the
# pointer), and is drawn centred over the window after.
drag_knob() {
    local n
    knob_at "$1"
    xdotool mousemove --window "$wid" "$KNOB_X" "$KNOB_Y" mousedown 1
    step "press on the knob at $1 % ($KNOB_X,$KNOB_Y), drag by $2"
    for ((n = 0; n < ${2#-} / 10; ++n)); do
        sleep 0.05
        xdotool mousemove_relative -- $(($2 < 0 ? -10 : 10)) 0
    done
    wait_window_size "$3" "$4" "the drag by $2"
    for _ in $(seq 20); do
        sleep 0.1
        window_size_is "$3" "$4" ||
            fail "the window changed size while the knob was held ($3 x $4, then ${WIDTH}x$((HEIGHT - STRIP)))"
    done
    xdotool mouseup 1
    step "release"
    window_size_is "$3" "$4" ||
        fail "the window changed size when the knob was let go ($3 x $4, then ${WIDTH}x$((HEIGHT - STRIP)))"
    knob_at 50
    wait_pixel "$wid" "$TITLE_X" "$TITLE_Y" "==" 294a7a 10 ||
        fail "the dialog is not drawn centred after the drag by $2"
}

case_window_size_slider() {
    # The window-settings dialog's size page over the 960 x 540 window (half
    # the 1920 x 1080 original): the size slider's knob dragged by a distance
    # gives the size of that distance, on a window that grows or shrinks
    # about its centre and on one held at the screen's edge; the slider
    # pressed takes the keys of a trackbar. キャンセル brings the size of the
    # opening back.
    start_at_text_page slider
    open_window_settings "$wid" || fail "the window-settings dialog was not shown"
    keep_shot window_settings
    # The second tab, "ウィンドウ設定", once its page shows (the slider's
    # track where the first page has its ground; the tab's own change under
    # the pointer tells nothing).
    player_click "$wid" 520 138
    wait_pixel "$wid" 600 210 "==" 1d2f49 10 || fail "the size tab did not open its page"
    keep_shot window_size_page
    window_size_is 960 540 || fail "the window is ${WIDTH}x$((HEIGHT - STRIP)), not 960 x 540"
    # 100 pixels to the right: 40 steps, 90 %.
    drag_knob 50 100 1728 972
    keep_shot window_resized
    # The keys on the slider pressed: one step to the right, to its end (200 %,
    # 3840 x 2160: the largest of its shape the 2048 x 1536 screen holds).
    xdotool key Right
    wait_window_size 1747 982 "the right arrow"
    xdotool key End
    wait_window_size 2048 1152 "End"
    # From the end, 300 pixels to the left: 120 steps, 80 %; the window,
    # held at the screen's left edge at first, is centred again on the way.
    drag_knob 200 -300 1536 864
    xdotool key Page_Up
    wait_window_size 960 540 "Page Up"
    # A click the busy dialog loses is made again, held as a player's.
    knob_at 50
    for try in 1 2 3; do
        player_click "$wid" $((TITLE_X + 352)) $((TITLE_Y + 366))
        wait_pixel "$wid" "$TITLE_X" "$TITLE_Y" "!=" 294a7a 10 && break
    done
    wait_pixel "$wid" "$TITLE_X" "$TITLE_Y" "!=" 294a7a 1 || fail "キャンセル did not close the dialog"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
}

case_version_dialog_keys() {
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
}

case_accelerator_and_quit() {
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
}

case_exit_without_confirmation() {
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
}

case_sound_settings() {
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
}

# The settings chain of case_settings_chain, which sets what these use: the
# window ($wid), config.xml ($config), the window pixels (design halved,
# below the strip) of the bar's settings button ($settings_x, $settings_y),
# of the sound tab's face ($tab_x, $tab_y; $current its current look on the
# sound page, $story_pixel the story page there) and of the leave button
# ($leave_x, $leave_y).

# True once config.xml was written after file $1 was made.
chain_written_since() { [[ $config -nt $1 ]]; }

# True once the tab's pixel compares ($1, == or !=) with colour $2, or the
# program has ended.
chain_tab_shows() {
    local now
    program_runs
    shot "$wid" "$work/poll.rgb" || return 1
    now=$(pixel "$work/poll.rgb" $tab_x $tab_y "$WIDTH")
    if [[ $1 == "==" ]]; then [[ $now == "$2" ]]; else [[ $now != "$2" ]]; fi
}

# The sound page: its tab in its current look (which the tab also has while
# pressed on the settings page) and its own content, the background where
# the settings page has a switch (window 336, 144).
chain_sound_page_shows() {
    chain_tab_shows == $current || return 1
    [[ $(pixel "$work/poll.rgb" 336 $((STRIP + 124)) "$WIDTH") == 11192b ]]
}

# Points at x $1, y $2 and holds the button there as a player does, until
# the screen shows the press seen (3 s at most: a busy screen reads the
# button once a pass); the press is made again only while the test that
# follows still fails 20 s later.
chain_press_at() {
    local x=$1 y=$2 try
    shift 2
    for try in 1 2 3; do
        player_click "$wid" "$x" "$y" "$@"
        until_true 20 "$@" && return 0
        step "nothing came of the press: made again"
    done
    return 1
}

# The bar's settings button opens the system settings, their sound tab the
# sound settings, whose leave button goes back to the story; each page left
# writes config.xml at once, read while the game runs.
chain_pages_write_as_they_leave() {
    touch -d 2000-01-01 "$config"
    touch -d 2001-01-01 "$work/opened"
    chain_press_at $settings_x $settings_y chain_tab_shows != "$story_pixel" ||
        fail "the settings button opened nothing"
    ! chain_written_since "$work/opened" || fail "config.xml was written before a page was left"
    # The page's message sample (window pixels 80, 285 to 390, 350) shows
    # its text again and again at the chosen speed: left out.
    wait_still "$wid" 30 80 285 390 350 || fail "the settings never came to rest"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot chain_settings
    [[ $(pixel "$work/shot.rgb" $tab_x $tab_y "$WIDTH") != "$current" ]] ||
        fail "the settings opened at the sound page"
    chain_press_at $tab_x $((STRIP + 304)) chain_sound_page_shows ||
        fail "the sound tab did not open the sound settings"
    chain_written_since "$work/opened" ||
        fail "leaving the settings by the sound tab did not write config.xml"
    grep -q "<CickEnd>0</CickEnd>" "$config" || fail "config.xml does not hold the settings page's record"
    [[ -z $(xml_value "$config" TopPage) ]] || fail "the sound tab set the top page"
    wait_still "$wid" 30 || fail "the sound settings never came to rest"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot chain_sound
    chain_press_at $leave_x $leave_y chain_tab_shows != $current || fail "leaving did not close the sound settings"
    [[ $(xml_value "$config" TopPage) == 1 ]] || fail "leaving the sound settings did not write config.xml"
    wait_scene "$wid" story_full 20 >/dev/null || fail "leaving did not bring the story page back"
}

# The next write cannot put config.xml in place (a folder where its
# temporary goes). The bar's button opens the sound settings at once (the
# page left last is the top page), a switch is turned and Escape leaves
# them: one box, the file as it was, the game plays on.
chain_failed_write_keeps_the_file() {
    mkdir -p "$config.tmp/in_the_way"
    cp -p "$config" "$work/config.before"
    chain_press_at $settings_x $settings_y chain_sound_page_shows ||
        fail "the button bar did not open the sound settings"
    wait_still "$wid" 30 || fail "the sound settings never came to rest"
    # Stop the voice on a click: on (the switch at design 647, 396).
    shot "$wid" "$work/page.rgb" || fail "no screenshot"
    chain_press_at 323 $((STRIP + 198)) pixel_differs "$wid" 323 $((STRIP + 198)) \
        "$(pixel "$work/page.rgb" 323 $((STRIP + 198)) "$WIDTH")" || fail "the click-stop switch did not turn on"
    # Escape held as a player holds it (a busy page reads keys once a pass),
    # and again while the sound settings stay; then the pointer off the bar,
    # which shows the button under it lit and its help, to the picture above
    # the window (where nothing on the page draws a frame: the prompt must
    # come back moving by itself).
    for _ in 1 2 3; do
        xdotool keydown --window "$wid" Escape
        sleep 0.6
        xdotool keyup --window "$wid" Escape
        until_true 20 chain_tab_shows != $current && break
        step "Escape was not seen: held again"
    done
    xdotool mousemove --window "$wid" 480 $((STRIP + 100))
    wait_scene "$wid" story_full 20 >/dev/null || fail "Escape did not bring the story page back"
    kill -0 "$pid" 2>/dev/null || fail "the program ended"
    (($(grep -c "message box" "$work/run.log") == 1)) || fail "the failed write did not show exactly one box"
    grep -A2 "message box" "$work/run.log" | grep -q "config.xml" || fail "the box does not name config.xml"
    cmp -s "$config" "$work/config.before" && [[ ! $config -nt $work/config.before ]] ||
        fail "the failed write changed config.xml"
}

# Out of the way again, the end writes what the page kept, with no box.
chain_end_writes_what_the_page_kept() {
    rm -r "$config.tmp"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $(xml_value "$config" TopPage) == 1 ]] || fail "the sound page is not the top page"
    grep -q "<CickEnd>1</CickEnd>" "$config" || fail "the end did not write the setting the failed write lost"
    (($(grep -c "message box" "$work/run.log") == 1)) || fail "a message was shown at the end"
}

case_settings_chain() {
    # The settings chain from the story page's button bar (the story on its
    # own): pages left write config.xml at once; a write that fails leaves
    # the file as it was and the game playing; the end writes what was lost.
    make_game_at settings_chain story.mes
    config=$dir/Save/config.xml
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    wait_scene "$wid" story_full 30 >/dev/null || fail "the first page was never shown whole"
    shot "$wid" "$work/story.rgb" || fail "no screenshot"
    settings_x=696 settings_y=$((STRIP + 520))
    tab_x=810 tab_y=$((STRIP + 280)) current=2e6ec8
    leave_x=864 leave_y=$((STRIP + 470))
    story_pixel=$(pixel "$work/story.rgb" $tab_x $tab_y "$WIDTH")
    chain_pages_write_as_they_leave
    chain_failed_write_keeps_the_file
    chain_end_writes_what_the_page_kept
}

close_box_keeps_sound_settings_or_term_keeps_sound_settings() {
    # The sound settings from the menu ("環境設定" -> "サウンド設定") and a
    # volume dragged past its slider's left end; then the program is ended
    # with the page still open: by the close box of the window manager's
    # frame (openbox) answered はい (the BGM volume), by SIGTERM (the voice
    # volume), or by the end of its X server (the voice volume). config.xml
    # keeps what the page showed, as leaving it does.
    if [[ $case_name == display_lost_* ]]; then
        own_x_server "$case_name"
    fi
    if [[ $case_name == close_box_* ]]; then
        for tool in openbox xwininfo; do
            command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
        done
        openbox >"$work/openbox.log" 2>&1 &
        wm=$!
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
    choose_menu_item "$wid" 190 210 $((STRIP + 36)) &&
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
        player_click "$wid" "$YES_X" "$BUTTON_Y" ended_or dialog_gone "$wid"
        wait_exit 20 || fail "はい did not end the program"
    elif [[ $case_name == display_lost_* ]]; then
        kill -TERM "$xserver"
        wait_exit 20 || fail "the program did not end when its display went away"
        [[ $status == 1 ]] || fail "exit code $status after the display went away"
    else
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program"
    fi
    [[ $case_name == display_lost_* || $status == 0 ]] || fail "exit code $status"
    volume=$(nested_value "$dir/Save/config.xml" "$group" Volume)
    [[ $volume == 0 ]] || fail "the $group volume kept is '$volume', not 0"
    # Not left by the page's own buttons: the next top page stays as it was.
    [[ -z $(xml_value "$dir/Save/config.xml" TopPage) ]] || fail "the program's end set the top page"
    # The start script makes no read-text record, which a confirmed quit
    # says as it writes the record; nothing else is told.
    [[ $(grep -c "message box" "$work/run.log") == $(grep -c "既読バッファが作成されていません" "$work/run.log") ]] ||
        fail "a message was shown"
}

case_close_box_keeps_sound_settings() { close_box_keeps_sound_settings_or_term_keeps_sound_settings; }

case_term_keeps_sound_settings() { close_box_keeps_sound_settings_or_term_keeps_sound_settings; }

case_display_lost_keeps_sound_settings() { close_box_keeps_sound_settings_or_term_keeps_sound_settings; }
