#!/usr/bin/env bash
# Saves and loads: the load screen from the title, damaged saves, saving and
# loading from the story, the choice's auto save.
# Sourced by run_game.sh: each case_<name> is the end-to-end run <name>.

case_title_load() {
    # At the title with a saved game on record (titleload.mes): "ロード" opens
    # the load screen, known by its header's colour; its back button returns
    # to the title.
    make_game_at titleload titleload.mes
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    open_load_screen title_with_a_save
    keep_shot title_load_screen
    player_click "$wid" ${back% *} ${back#* }
    wait_pixel "$wid" ${header% *} ${header#* } "!=" 142440 10 || fail "the back button did not leave the load screen"
    xdotool mousemove --window "$wid" 5 $((STRIP + 5))
    wait_near "$wid" ${start_button% *} ${start_button#* } 1c2d4f 14 30 || fail "the title did not come back"
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
}

case_title_load_straight_to_scene() {
    # A quick save made on the story's second page, loaded after a fresh
    # start from the title (ロード -> クイックセーブ -> its row -> はい): in
    # screenshots taken back to back from the answer's click until the page
    # shows whole, the message window (its hide button, design 1872, 823, as
    # the page in the straight play showed it) stands only over the page's
    # own scene (the sky at design 960, 80), never over the title's picture.
    start_story tload
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown whole"
    advance_story 1 2
    read -r hx hy < <(at 1872 823)
    read -r sx sy < <(at 960 80)
    hy=$((hy - STRIP)) sy=$((sy - STRIP))
    window_shown=$(pixel "$work/shot.rgb" "$hx" "$hy" "$WIDTH")
    own_sky=$(pixel "$work/shot.rgb" "$sx" "$sy" "$WIDTH")
    design_click 368 1040
    wait_file "$dir/Save/thm201" 60 || fail "the quick save on the second page wrote no slot 201"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    sed -i "s:<StartUp>story.mes</StartUp>:<StartUp>start.mes</StartUp>:" "$dir/Save/config.xml"
    grep -q "<StartUp>start.mes</StartUp>" "$dir/Save/config.xml" || fail "the start-up script was not set back"
    start "$dir" "$work/title.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    skip_movie "$wid"
    open_load_screen
    read -r rx ry < <(at 1200 170)
    design_click 867 55
    wait_pixel "$wid" "$rx" "$ry" == 203858 10 || fail "the quick-save tab shows no save"
    design_click 700 170
    # The confirmation, then its はい (answer_yes), followed by the burst.
    read -r yx yy < <(at 808 561)
    wait_pixel "$wid" "$yx" "$yy" != "$(pixel "$work/shot.rgb" "$yx" "$yy" "$WIDTH")" 15 ||
        fail "the row asked nothing"
    wait_still "$wid" 10 || fail "the confirmation did not settle"
    over_other=""
    page_or_window_elsewhere() {
        [[ $(pixel "$work/shot.rgb" "$hx" "$hy" "$WIDTH") == "$window_shown" ]] || return 1
        [[ $(pixel "$work/shot.rgb" "$sx" "$sy" "$WIDTH") == "$own_sky" ]] || { over_other=1; return 0; }
        judge "$work/shot.rgb" story_page2 >/dev/null
    }
    design_click 808 561
    burst_until "$wid" 60 "$STRIP" page_or_window_elsewhere || fail "the loaded page never showed whole"
    [[ -z $over_other ]] || { keep_shot title_load_window_elsewhere; fail "the window stood over another picture than the page's"; }
    keep_shot title_load_page
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}

case_broken_save() {
    # A saved game whose script state is damaged (written by save_slot, the
    # sixth argument): the load screen marks its row; choosing it shows one
    # message in the player's language (Japanese) naming the slot, inside the
    # main window, and the load screen stays; its back button returns to the
    # title and the program ends with 0.
    make_game_at brokensave titleload.mes
    "$6" "$dir/Save/" 1 "港の夜明け" broken || fail "the saved game could not be written"
    (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/run.log" 2>&1 &
    pid=$!
    wid=$(wait_window) || fail "the main window did not appear"
    open_load_screen
    row=$(design_to_window 729 170 "$dir" "$wid")
    wait_still "$wid" 30 || fail "the load screen never came to rest"
    keep_shot broken_save_row
    player_click "$wid" ${row% *} ${row#* }
    # The box's title bar.
    wait_pixel "$wid" 300 250 "==" 294a7a 20 || fail "no message box was drawn inside the main window"
    wait_still "$wid" 30 || fail "the message box never came to rest"
    keep_shot broken_save_message
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key Return
    wait_pixel "$wid" 300 250 "!=" 294a7a 10 || fail "Enter did not answer the message"
    wait_pixel "$wid" ${header% *} ${header#* } "==" 142440 10 || fail "the load screen did not stay"
    player_click "$wid" ${back% *} ${back#* }
    wait_pixel "$wid" ${header% *} ${header#* } "!=" 142440 10 || fail "the back button did not leave the load screen"
    xdotool mousemove --window "$wid" 5 $((STRIP + 5))
    wait_near "$wid" ${start_button% *} ${start_button#* } 1c2d4f 14 30 || fail "the title did not come back"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $status == 0 ]] || fail "exit code $status"
    grep -q "is not a save data file" "$work/run.log" && fail "the damaged file was reported by its path"
}

case_pending_change_rows() {
    # A change of the save folder left pending that cannot be put back, met
    # after the slot table was read (as a save whose change and putting back
    # both failed leaves it): in English (0) and in Japanese (3), the title's
    # ロード shows one box inside the main window, then the saved row
    # (written by save_slot, the sixth argument) says it cannot be read until
    # the folder is put back, instead of calling the save damaged, and shows
    # no thumbnail; both are kept as screenshots with E2E_SHOTS. Nothing of
    # the change is touched. The words: tests/screens/save_folder_pending_test.cpp.
    # The change is the journal of a put whose old file waits aside, with a
    # folder at the name it goes back to: every putting back fails.
    local language
    for language in 0 3; do
        make_game_at "pending$language" titleload.mes
        sed -i "s:<Language>[0-9]</Language>:<Language>$language</Language>:" "$dir/Save/config.xml"
        grep -q "<Language>$language</Language>" "$dir/Save/config.xml" || fail "the language was not set"
        "$6" "$dir/Save/" 1 "港の夜明け" || fail "the saved game could not be written"
        (cd "$dir" && exec env -u TAVROSEL_HEADLESS ./tavrosel_re) >"$work/pending$language.log" 2>&1 &
        pid=$!
        wid=$(wait_window) || fail "the main window did not appear ($language)"
        # The load screen reads the list and shows the save; back at the
        # title, the change is met.
        open_load_screen
        read -r rx ry < <(at 1200 170)
        wait_pixel "$wid" "$rx" "$ry" == 203858 30 || fail "the load screen lists no save ($language)"
        player_click "$wid" ${back% *} ${back#* }
        xdotool mousemove --window "$wid" 5 $((STRIP + 5))
        wait_near "$wid" ${start_button% *} ${start_button#* } 1c2d4f 14 30 || fail "the title did not come back ($language)"
        # Its buttons take a click once its fade-in is over.
        wait_still "$wid" 20 || fail "the title never came to rest ($language)"
        printf 'set aside' >"$dir/Save/thm009.gone"
        mkdir -p "$dir/Save/thm009/inside"
        printf 'folder-change 2\nphase 1\nput\tthm009.new\tthm009\nend\n' >"$dir/Save/change.jnl.part"
        mv "$dir/Save/change.jnl.part" "$dir/Save/change.jnl"
        # The title's ロード reads the list: the box comes over the title.
        player_click "$wid" $(design_to_window 960 668 "$dir" "$wid")
        answer_box_in_window "pending_change_box_$language"
        wait_pixel "$wid" ${header% *} ${header#* } "==" 142440 10 || fail "the load screen did not open ($language)"
        wait_pixel "$wid" "$rx" "$ry" == 203858 30 || { keep_shot "pending_change_no_rows_$language"; fail "the load screen lists no save ($language)"; }
        wait_still "$wid" 10 || fail "the load screen never came to rest ($language)"
        shot "$wid" "$work/shot.rgb" || fail "no screenshot ($language)"
        keep_shot "pending_change_rows_$language"
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program ($language)"
        [[ -e "$dir/Save/change.jnl" && $(<"$dir/Save/thm009.gone") == "set aside" ]] ||
            fail "the pending change was touched ($language)"
    done
}

case_save_load() {
    command -v xmodmap >/dev/null || { echo "SKIP: xmodmap is not installed"; exit 77; }
    # A save from the story's second page with a note typed through the
    # keyboard, Latin letters and Japanese; the saved row then shows its
    # number, date, time, note and thumbnail. An overwrite of it that meets a
    # folder where its script state should be says so in one box and changes
    # nothing. On the third page the load screen lists it; loading it brings
    # the second page back.
    start_story saveload
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown whole"
    advance_story 1 2
    # The bar's save button; the new-save row of the save screen.
    read -r rx ry < <(at 1200 170)
    design_click 240 1040
    wait_pixel "$wid" "$rx" "$ry" == 203858 30 ||
        fail "the save button did not open the save screen"
    wait_still "$wid" 10 || fail "the save screen never came to rest"
    design_click 700 170
    # The note's field (dark blue) in the note dialog.
    read -r fx fy < <(at 900 500)
    wait_pixel "$wid" "$fx" "$fy" == 0c1424 15 || fail "the new-save row did not ask for a note"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    # The Japanese characters get spare keys of their own first: xdotool
    # would map one key for a moment per character, and a key the program
    # reads after it was mapped again gives the wrong character or none.
    note="Harbour 港の夜明け"
    spare=($(xmodmap -pke | awk 'NF == 3 { print $2 }' | tail -5))
    ((${#spare[@]} == 5)) || fail "no spare keys for the Japanese characters"
    k=0
    for c in 港 の 夜 明 け; do
        xmodmap -e "keycode ${spare[k]} = U$(printf '%s' "$c" | iconv -f UTF-8 -t UTF-32BE | od -An -tx1 | tr -d ' \n' | sed 's/^0*//')"
        k=$((k + 1))
    done
    sleep 0.5
    xdotool type --delay 120 "$note"
    sleep 1
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot save_note
    design_click 809 589
    for _ in $(seq 300); do
        [[ -f "$dir/Save/FLAG001" && -f "$dir/Save/SaveData001.dat" && -f "$dir/Save/thm001" ]] && break
        sleep 0.2
    done
    [[ -f "$dir/Save/FLAG001" && -f "$dir/Save/SaveData001.dat" && -f "$dir/Save/thm001" ]] ||
        fail "the save wrote no slot 1"
    # The note in the slot table of the system flag file (written last), as
    # UTF-16.
    hex() { od -An -tx1 -v | tr -d ' \n'; }
    written=""
    for _ in $(seq 300); do
        hex <"$dir/Save/FLAG000" 2>/dev/null |
            grep -q "$(printf '%s' "$note" | iconv -f UTF-8 -t UTF-16LE | hex)" && { written=1; break; }
        sleep 0.2
    done
    [[ -n "$written" ]] || fail "the slot table does not hold the note '$note'"
    sleep 1
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot save_list
    # A folder where slot 1's script state should be (the save kept aside
    # meanwhile): overwriting slot 1 says in one box that the game could not
    # be saved, and no file of the slot or the table changes. Put back, the
    # save loads as before (below), and also after the next start.
    mkdir "$work/slot1"
    for f in FLAG000 FLAG001 SaveData001.dat thm001; do cp "$dir/Save/$f" "$work/slot1/"; done
    mv "$dir/Save/SaveData001.dat" "$work/SaveData001.kept"
    mkdir "$dir/Save/SaveData001.dat" && echo x >"$dir/Save/SaveData001.dat/x"
    design_click 700 295
    # The overwrite's note dialog: its field beyond the old note.
    read -r fx fy < <(at 1150 505)
    wait_pixel "$wid" "$fx" "$fy" == 0c1424 15 || fail "the saved row did not ask for a note"
    wait_still "$wid" 10 || fail "the note dialog never came to rest"
    design_click 809 589
    # The box (answered at once by the test run) in the log.
    box_logged() { grep -q "message box" "$work/run.log"; }
    until_true 30 box_logged || fail "the failed overwrite showed no message box"
    wait_still "$wid" 10 || fail "the save screen never came to rest after the message"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot overwrite_failed
    (($(grep -c "message box" "$work/run.log") == 1)) || fail "the failed overwrite did not show exactly one box"
    grep -q "SaveData001.dat" "$work/run.log" || fail "the box does not name the file in the way"
    for f in FLAG000 FLAG001 thm001; do
        cmp -s "$dir/Save/$f" "$work/slot1/$f" || fail "the failed overwrite changed Save/$f"
    done
    leftovers=$(cd "$dir/Save" && ls -d change.jnl *.new *.gone *.mv *.tmp 2>/dev/null || true)
    [[ -z "$leftovers" ]] || fail "the failed overwrite left $leftovers"
    rm -r "$dir/Save/SaveData001.dat"
    mv "$work/SaveData001.kept" "$dir/Save/SaveData001.dat"
    # Back to the story; on to the third page; the bar's load button.
    design_click 1729 941
    wait_scene "$wid" story_page2 30 >/dev/null || fail "leaving the save screen did not bring the page back"
    advance_story 2 3
    design_click 496 1040
    wait_pixel "$wid" "$rx" "$ry" == 203858 30 ||
        fail "the load button did not open the load screen"
    wait_still "$wid" 10 || fail "the load screen never came to rest"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot load_list
    # The first row (slot 1), the confirmation's はい: the saved page.
    design_click 700 170
    answer_yes || fail "the saved row asked nothing"
    wait_scene "$wid" story_page2 30 >/dev/null || fail "the load did not bring the saved page back"
    keep_shot save_loaded
    # On to the fifth page, by the sea (the fourth page sets that scene), and
    # a quick save there; then the program ends.
    advance_story 2 5
    design_click 368 1040
    wait_file "$dir/Save/SaveData201.dat" 60 || fail "the quick save wrote no slot 201"
    (($(grep -c "message box" "$work/run.log") == 1)) || fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    # A fresh start at the title (the opening movie skipped): つづきから loads
    # the quick save, whose page shows over its own scene.
    sed -i "s:<StartUp>story.mes</StartUp>:<StartUp>start.mes</StartUp>:" "$dir/Save/config.xml"
    grep -q "<StartUp>start.mes</StartUp>" "$dir/Save/config.xml" || fail "the start-up script was not set back"
    start "$dir" "$work/second.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    skip_movie "$wid"
    title_click "$wid" "$dir" 960 576 || fail "the title did not take つづきから"
    wait_scene "$wid" story_page5 30 >/dev/null || fail "つづきから did not bring the fifth page back over its scene"
    keep_shot save_continued
    grep -q "message box" "$work/second.log" && fail "a message was shown after the fresh start"
    for f in FLAG001 SaveData001.dat thm001; do
        cmp -s "$dir/Save/$f" "$work/slot1/$f" || fail "Save/$f changed by the next start"
    done
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}

case_choice_auto_save_load() {
    # The auto save made at the choice, loaded as a player loads it: from
    # inside the story, on 真琴's spoken second page (reached by a quick
    # load), by the button bar's load (ロード -> オートセーブ -> its row ->
    # はい); and after a fresh start from the title the same way. Each time
    # the plates stand over the story's last scene (the sea, both characters)
    # as in a straight play, with the message window, and the second plate
    # (港で船を待つ) leads to the branch's first page, told: its own text, no
    # name on the plate, the prompt of a page without a voice.
    # Then, from the ending's second page (遥's spoken line, the ending's
    # music), the auto save loaded once more by the bar: the loaded game
    # alone. The message window under its plates is the one the load from
    # the title shows (no page and no name plate of the play left behind), as
    # is the window of the load from the story's second page; the choice is
    # as silent as in a straight play (heard through the null output: the
    # ending's music and voice do not go on under it); after the choice the
    # backlog holds the new page only.
    start_story choiceload
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown whole"
    advance_story 1 2
    design_click 368 1040
    wait_file "$dir/Save/thm201" 60 || fail "the quick save on the second page wrote no slot 201"
    advance_story 2 7
    read_to_choice "$wid" >/dev/null || { keep_shot choice_load_missed; fail "the choice was never shown as composed"; }
    keep_shot choice_straight
    cp "$work/shot.rgb" "$work/choice_straight.rgb"
    wait_file "$dir/Save/thm101" 60 || fail "no auto save was made before the choice"
    # The newest auto save from the load screen: the auto-save tab, its row
    # once shown as a used slot's, はい; the choice, then its second plate.
    read -r rx ry < <(at 1200 170)
    load_newest_auto_save() {
        design_click 555 55
        wait_pixel "$wid" "$rx" "$ry" == 203858 10 || fail "the auto-save tab shows no save"
        sleep 0.5
        shot "$wid" "$work/shot.rgb" || fail "no screenshot"
        keep_shot "$1_list"
        design_click 700 170
        answer_yes || fail "the auto save's row asked nothing"
        seen=$(wait_scene "$wid" choice 30) || { keep_shot "$1_wrong"; fail "the loaded choice is not the straight play's ($seen)"; }
        keep_shot "$1"
        # Kept at rest, for a look at the message window under the plates.
        wait_still "$wid" 10 || fail "the loaded choice never came to rest"
        shot "$wid" "$work/$1.rgb" "$STRIP" || fail "no screenshot"
        # Silence, when the sound heard since the load began ($2) is looked at.
        if [[ -n "${2:-}" ]]; then
            wait_levels "$2" 'Z{10}$' 20 || fail "the loaded choice is not silent: $(levels_since "$2")"
        fi
        # The message window under the plates, as in the straight play: its
        # hide button (design 1872, 823) shows as it showed there.
        read -r hx hy < <(at 1872 823)
        [[ $(pixel "$work/shot.rgb" "$hx" "$((hy - STRIP))" "$WIDTH") == \
            "$(pixel "$work/choice_straight.rgb" "$hx" "$((hy - STRIP))" "$WIDTH")" ]] ||
            fail "the message window is not under the loaded choice"
        player_click "$wid" 480 $((STRIP + 190))
        seen=$(wait_scene "$wid" harbour_page1 30) || { keep_shot "$1_branch_wrong"; fail "the branch's first page is not its own ($seen)"; }
        keep_shot "$1_branch"
    }
    # The bar's quick load: the second page (the pointer then off the bar,
    # whose help would cover the page); then the bar's load button.
    design_click 624 1040
    xdotool mousemove --window "$wid" 480 $((STRIP + 100))
    seen=$(wait_scene "$wid" story_page2 30) ||
        { keep_shot choice_quick_load_wrong; fail "the quick load did not bring the second page back ($seen)"; }
    # A click taken while the page is still busy is lost: clicked again until
    # the load screen's header shows.
    read -r lx ly < <(at 1740 80)
    for try in 1 2 3; do
        design_click 496 1040
        wait_pixel "$wid" "$lx" "$ly" == 142440 10 && break
    done
    wait_pixel "$wid" "$lx" "$ly" == 142440 1 ||
        { keep_shot choice_load_button_wrong; fail "the load button did not open the load screen"; }
    load_newest_auto_save choice_load_from_story
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    # A fresh start at the title (the opening movie skipped).
    sed -i "s:<StartUp>story.mes</StartUp>:<StartUp>start.mes</StartUp>:" "$dir/Save/config.xml"
    grep -q "<StartUp>start.mes</StartUp>" "$dir/Save/config.xml" || fail "the start-up script was not set back"
    levels=$work/levels.txt
    SDL_AUDIODRIVER=none TAVROSEL_SOUND_LEVELS=$levels start "$dir" "$work/title.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    skip_movie "$wid"
    open_load_screen choice_load_title_screen
    load_newest_auto_save choice_load_from_title
    # The message window and the bar under the plates (design y 760 on),
    # compared with the title load's: the rows above are left out.
    same_window() {
        "$screenshot" same "$work/$1.rgb" "$work/choice_load_from_title.rgb" "$WIDTH" 0 0 "$WIDTH" 380
    }
    same_window choice_load_from_story ||
        fail "the message window under the choice loaded from the story's second page is not the title load's"
    # On to the ending's second page, 遥's: whole once its "！" (cell 11 of
    # the text's first line, design 660, 880) and her name on the plate
    # (design 220, 840) show.
    design_click 960 200
    read -r ix iy < <(at 660 880)
    read -r nx ny < <(at 220 840)
    ending_page2() {
        kill -0 "$pid" 2>/dev/null || return 0
        shot "$wid" "$work/shot.rgb" "$STRIP" &&
            bright_in_box "$work/shot.rgb" "$WIDTH" "$ix" $((iy - STRIP)) $((ix + 20)) $((iy - STRIP + 26)) &&
            bright_in_box "$work/shot.rgb" "$WIDTH" "$nx" $((ny - STRIP)) $((nx + 20)) $((ny - STRIP + 20))
    }
    until_true 30 ending_page2 || { keep_shot choice_ending_page2_missed; fail "the ending's second page was never shown"; }
    keep_shot choice_ending_page2
    before=$(wc -l <"$levels")
    wait_levels "$before" 'L{10}' 20 || fail "the ending's page has no music: $(levels_since "$before")"
    xdotool mousemove --window "$wid" 480 $((STRIP + 100))
    before=$(wc -l <"$levels")
    for try in 1 2 3; do
        design_click 496 1040
        wait_pixel "$wid" "$lx" "$ly" == 142440 10 && break
    done
    wait_pixel "$wid" "$lx" "$ly" == 142440 1 ||
        { keep_shot choice_ending_load_button_wrong; fail "the load button did not open the load screen on the ending's page"; }
    load_newest_auto_save choice_load_from_ending "$before"
    same_window choice_load_from_ending ||
        fail "the message window under the choice loaded from the ending still shows the play left behind"
    # The backlog by the wheel, once it shows (its scroll track empty: no
    # more pages than its three blocks): the newest page in the bottom block,
    # nothing in the two above it (the text from design x 150, each block
    # 312 high from y 21).
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 4
    read -r tx ty < <(at 1532 500)
    wait_pixel "$wid" "$tx" "$ty" == 141c30 15 ||
        { keep_shot choice_backlog_wrong; fail "the wheel did not open the backlog with one screen of pages"; }
    wait_still "$wid" 10 || fail "the backlog never came to rest"
    shot "$wid" "$work/shot.rgb" "$STRIP" || fail "no screenshot"
    keep_shot choice_backlog_after_load
    block_ink() {
        local x0 y0 x1 y1
        read -r x0 y0 < <(at 150 $((21 + 312 * $1 + 10)))
        read -r x1 y1 < <(at 1440 $((21 + 312 * $1 + 300)))
        bright_in_box "$work/shot.rgb" "$WIDTH" "$x0" $((y0 - STRIP)) "$x1" $((y1 - STRIP))
    }
    block_ink 2 || fail "the backlog does not show the page after the choice"
    block_ink 1 && fail "the backlog holds a page from before the load"
    block_ink 0 && fail "the backlog holds a page from before the load"
    grep -q "message box" "$work/title.log" && fail "a message was shown after the fresh start"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}

case_term_after_save() {
    # The text page read (its read-text record and the kept flag that says
    # a record exists), then a quick save from the story's first page, which
    # writes that flag to the system flag file; then SIGTERM, what a logout
    # or a shutdown sends. The program ends as its quit does, writing the
    # record too, and the next start reads it back without a message.
    start_at_text_page term_save
    click_through "$wid" story_full || fail "the story's first page was never shown"
    design_click 368 1040
    wait_file "$dir/Save/SaveData201.dat" 60 || fail "the quick save wrote no slot 201"
    # Whole once neither its staged files nor its journal are left.
    for _ in $(seq 300); do
        compgen -G "$dir/Save/*.new" >/dev/null || [[ -e $dir/Save/change.jnl ]] || break
        sleep 0.2
    done
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    [[ $status == 0 ]] || fail "exit code $status after SIGTERM"
    # Message 0, the text page, is the first byte's top bit.
    record=$(od -An -tx1 "$dir/Save/onemes.dat" 2>/dev/null | tr -d ' \n')
    [[ -n $record ]] && ((16#${record:0:2} & 0x80)) || fail "the read-text record '$record' lacks the text page"
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    start "$dir" "$work/second.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    grep -q "message box" "$work/second.log" && fail "a message was shown at the next start"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the next start"
    [[ $status == 0 ]] || fail "exit code $status after SIGTERM"
}

# True when, in the raw RGB picture $1 (WIDTH wide), the columns $2 to $2 + 12
# hold between rows $3 and $4 a near-white pixel and, at most three rows below
# the lowest one, a pixel whose blue is at least 0x80 and 0x30 above its red.
outlined_below() {
    local file=$1 x0=$2 y0=$3 y1=$4 x y lowest="" values v r g b
    values=($(od -An -tu1 -v -j $(((y0 * WIDTH + x0) * 3)) -N $(((y1 - y0) * WIDTH * 3)) "$file"))
    pixel_at() { v=$((($2 - y0) * WIDTH * 3 + ($1 - x0) * 3)); r=${values[v]} g=${values[v + 1]} b=${values[v + 2]}; }
    for ((y = y0; y < y1; ++y)); do
        for ((x = x0; x < x0 + 12; ++x)); do
            pixel_at "$x" "$y"
            ((r > 200 && g > 200 && b > 200)) && lowest=$y
        done
    done
    [[ -n $lowest ]] || return 1
    for ((y = lowest + 1; y <= lowest + 3 && y < y1; ++y)); do
        for ((x = x0; x < x0 + 12; ++x)); do
            pixel_at "$x" "$y"
            ((b >= 0x80 && b - r >= 0x30)) && return 0
        done
    done
    return 1
}

case_note_tails() {
    # The note dialog in English (language 0) and Japanese (3), the window at
    # the design screen's own size: a note typed with tails ("gypsy jays,
    # quay") shows each tail whole in the field, outlined below its lowest
    # row of white as around the rest of the letter. Text layer at design
    # 642, 486; a character every 10 pixels.
    local language column note="gypsy jays, quay" tails="0 1 2 4 6 8 10 12 15"
    for language in 0 3; do
        make_game_at "notetails$language" story.mes
        sed -i -e "s:<Language>[0-9]</Language>:<Language>$language</Language>:" \
            -e "/<Window>/,/<\/Window>/{s:<Width>960<:<Width>1920<:;s:<Height>540<:<Height>1080<:}" \
            "$dir/Save/config.xml"
        grep -q "<Language>$language</Language>" "$dir/Save/config.xml" || fail "the language was not set"
        start "$dir" "$work/run$language.log"
        wid=$(wait_window) || fail "the main window did not appear"
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        ((WIDTH == 1920)) || fail "the window is $WIDTH wide, not the design screen's 1920"
        wait_scene "$wid" story_page1 60 >/dev/null || fail "the first page was never shown whole"
        # The bar's save button; the new-save row; the note's field.
        player_click "$wid" 240 $((STRIP + 1040))
        wait_pixel "$wid" 1200 $((STRIP + 170)) == 203858 30 || fail "the save button did not open the save screen"
        wait_still "$wid" 10 || fail "the save screen never came to rest"
        player_click "$wid" 700 $((STRIP + 170))
        wait_pixel "$wid" 1150 $((STRIP + 500)) == 0c1424 15 || fail "the new-save row did not ask for a note"
        xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
        xdotool type --delay 120 "$note"
        # The note's last character (a y, column 15) drawn.
        shown() { shot "$wid" "$work/shot.rgb" && bright_in_box "$work/shot.rgb" "$WIDTH" 792 $((STRIP + 486)) 802 $((STRIP + 506)); }
        until_true 20 shown || fail "the typed note was not shown"
        # At rest but for the blinking caret after the note.
        wait_still "$wid" 10 800 $((STRIP + 480)) 806 $((STRIP + 512)) || fail "the note dialog never came to rest"
        shot "$wid" "$work/shot.rgb" "$STRIP" || fail "no screenshot"
        keep_shot "note_tails_$language"
        # Under each tail letter's lowest near-white row, within three rows,
        # a pixel of the outline's blue (well above its red).
        for column in $tails; do
            outlined_below "$work/shot.rgb" $((642 + column * 10)) 486 516 ||
                fail "the tail of character $((column + 1)) of '$note' is not outlined below (language $language)"
        done
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program"
    done
}
