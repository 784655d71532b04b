#!/usr/bin/env bash
# Writes of the save folder that fail, as the player sees them told: the
# boxes drawn, in English and in Japanese.
# Sourced by run_game.sh: each case_<name> is the end-to-end run <name>.

case_failed_write_boxes() {
    # In English (0) and in Japanese (3), boxes drawn by the program (kept
    # as screenshots with E2E_SHOTS):
    # - a damaged Save/FLAG000 whose new copy cannot be written (a folder
    #   in its way): the start's box, in a window of its own before the
    #   main window; the file stays as it is and nothing is kept aside;
    # - Save/config.xml whose new copy cannot be written (a folder in its
    #   way): leaving the settings page tells it in a box in the window, and
    #   the end, which fails too, in a window of its own;
    # - in a second game, a quick save whose change cannot write its own
    #   record (a folder in the way of change.jnl's new copy): one box in the
    #   window, and no slot moves.
    # The words of each box: tests/screens/told_writes_test.cpp,
    # tests/screens/save_slots_damaged_test.cpp and tests/app/app_test.cpp.
    local language
    drawn_game() {  # name, language, start-up script: a copy of the game
        make_game_at "$1" "$3"
        sed -i "s:<Language>[0-9]</Language>:<Language>$2</Language>:" "$dir/Save/config.xml"
        grep -q "<Language>$2</Language>" "$dir/Save/config.xml" || fail "the language was not set"
    }
    drawn_start() {  # log: boxes drawn, not written to the terminal
        (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/$1" 2>&1 &
        pid=$!
    }
    for language in 0 3; do
        drawn_game "unwritten$language" $language speed.mes
        printf 'damaged' >"$dir/Save/FLAG000"
        mkdir -p "$dir/Save/FLAG000.new.tmp/inside" "$dir/Save/config.xml.tmp/inside"
        cp "$dir/Save/config.xml" "$work/config.xml"
        drawn_start "unwritten$language.log"
        answer_small_box "flag_file_not_made_anew_$language" "the damaged flag file, $language"
        wid=$(wait_window) || fail "the main window did not appear after the box ($language)"
        wait_still "$wid" 30 || fail "the first page did not come to rest ($language)"
        # "環境設定" -> "システム設定", known by its highlighted tab; Escape
        # leaves it and writes the settings.
        choose_menu_item "$wid" 180 190 40 && wait_pixel "$wid" 820 200 "==" 2e6ec8 20 ||
            fail "the settings page did not open ($language)"
        xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
        xdotool keydown Escape
        sleep 0.6
        xdotool keyup Escape
        answer_box_in_window "settings_not_written_$language"
        # The end's write fails too: its own box says the settings of this
        # run are not kept (the page's box promised another try).
        xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
        xdotool key alt+F4
        wait_pixel "$wid" "$DIALOG_X" "$DIALOG_Y" "==" "$DIALOG_COLOUR" 15 ||
            fail "Alt+F4 did not show the exit confirmation ($language)"
        player_click "$wid" "$YES_X" "$BUTTON_Y" dialog_gone "$wid"
        answer_small_box "settings_not_kept_$language" "config.xml at the end, $language"
        wait_exit 20 || fail "the program did not end after the end's box ($language)"
        [[ $(<"$dir/Save/FLAG000") == damaged ]] || fail "the damaged flag file changed ($language)"
        compgen -G "$dir/Save/FLAG000.bad*" >/dev/null && fail "the damaged file was kept aside ($language)"
        cmp -s "$dir/Save/config.xml" "$work/config.xml" || fail "config.xml changed ($language)"

        drawn_game "unrecorded$language" $language story.mes
        mkdir -p "$dir/Save/change.jnl.tmp/inside"
        drawn_start "unrecorded$language.log"
        wid=$(wait_window) || fail "the main window did not appear ($language, save)"
        wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown ($language, save)"
        design_click 368 1040  # the bar's quick save
        answer_box_in_window "save_not_recorded_$language"
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program ($language, save)"
        compgen -G "$dir/Save/*201*" >/dev/null && fail "the refused quick save left a file ($language)"
        [[ ! -e "$dir/Save/change.jnl" ]] || fail "a change was left pending ($language)"
    done
}

case_unread_journal_box() {
    # A change journal of the save folder this version cannot read, at a start
    # in each language (English 0, Japanese 3): one box before the main window,
    # which names the journal and the ways out, and then the first page with
    # no other box; every file of the save folder stays. With the journal
    # moved out as the box advises, the next start puts the parked copy at
    # its name and says so in one box. The words:
    # tests/screens/save_folder_pending_test.cpp.
    local language
    for language in 0 3; do
        make_game_at "unread$language" story.mes
        sed -i "s:<Language>[0-9]</Language>:<Language>$language</Language>:" "$dir/Save/config.xml"
        printf 'folder-change 9\nphase 1\nend\n' >"$dir/Save/change.jnl"
        printf 'parked' >"$dir/Save/FLAG002.mv"
        (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/unread$language.log" 2>&1 &
        pid=$!
        answer_small_box "journal_unread_$language" "the unread journal, $language"
        wid=$(wait_window) || fail "the main window did not appear after the box ($language)"
        wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown ($language)"
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program ($language)"
        [[ $(<"$dir/Save/FLAG002.mv") == parked ]] || fail "the parked copy changed ($language)"
        [[ -e "$dir/Save/change.jnl" ]] || fail "the journal went ($language)"
        # The box's advice followed: the journal moved out, the next start
        # puts the parked copy at the name it was bound for and says so.
        mv "$dir/Save/change.jnl" "$work/change$language.jnl"
        (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/kept$language.log" 2>&1 &
        pid=$!
        answer_small_box "copies_kept_$language" "the copies kept, $language"
        wid=$(wait_window) || fail "the main window did not appear after the copies' box ($language)"
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program ($language, copies kept)"
        [[ $(<"$dir/Save/FLAG002") == parked ]] || fail "the parked copy was not put at its name ($language)"
        [[ ! -e "$dir/Save/FLAG002.mv" ]] || fail "the parked copy stayed parked ($language)"
    done
}
