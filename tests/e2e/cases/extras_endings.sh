#!/usr/bin/env bash
# Extras and endings: the extra modes, a full play-through, the endings.
# Sourced by run_game.sh: each case_<name> is the end-to-end run <name>.

title_without_movie() {
    title_or_movie "$1" "$2" || fail "the title did not come back"
}

case_extra_modes() {
    # The extra modes from the sample game's way into them (extras.mes, a start
    # script that marks two gallery pictures seen and two tracks heard): the
    # gallery with seen and locked entries, a picture in the viewer, back, the
    # music room playing a track (heard through the null output, which writes
    # the loudest sample of every 100 ms), its volume slider dragged to the
    # left (the track goes quiet and the setting is kept), back to the title.
    make_game_at extras extras.mes
    levels=$work/levels.txt
    SDL_AUDIODRIVER=none TAVROSEL_SOUND_LEVELS=$levels start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    # Window pixels: design pixels halved, below the menu strip. Centres of
    # gallery entries 0 and 2 (seen), 1 and 3 (locked).
    seen0="293 $((STRIP + 77))" seen2="641 $((STRIP + 77))"
    locked1="467 $((STRIP + 77))" locked3="815 $((STRIP + 77))"
    wait_pixel "$wid" $seen0 != 000000 20 || fail "the gallery did not appear"
    # Until a fade is over: the pixel at x $1, y $2 the same in two shots a
    # second apart.
    wait_steady() {
        local last="" now
        for _ in $(seq 20); do
            sleep 1
            shot "$wid" "$work/poll.rgb" || continue
            now=$(pixel "$work/poll.rgb" "$1" "$2" "$WIDTH")
            [[ $now == "$last" ]] && return 0
            last=$now
        done
    }
    wait_steady $seen0
    shot "$wid" "$work/gallery.rgb" || fail "no screenshot"
    keep_shot extra_gallery
    g() { pixel "$work/gallery.rgb" "$1" "$2" "$WIDTH"; }
    [[ $(g $locked1) == "$(g $locked3)" ]] || fail "locked entries differ: $(g $locked1) $(g $locked3)"
    [[ $(g $seen0) != "$(g $locked1)" && $(g $seen2) != "$(g $locked1)" ]] ||
        fail "a seen entry looks locked: $(g $seen0) $(g $seen2) $(g $locked1)"
    [[ $(g $seen0) != "$(g $seen2)" ]] || fail "the two seen entries show the same thumbnail"
    # Points at x $1, y $2 until the screen draws the button under it pointed
    # at (the pixel at x $3, y $4 changes: the screen's loop is running), then
    # clicks there.
    # Screens read the input while it is down, once a pass: under load a
    # pass can take long, so keys and buttons are held for 0.6 s.
    point_and_click() {
        local before
        shot "$wid" "$work/before.rgb" || fail "no screenshot"
        before=$(pixel "$work/before.rgb" "$3" "$4" "$WIDTH")
        xdotool mousemove --window "$wid" "$1" "$2"
        wait_pixel "$wid" "$3" "$4" != "$before" 15 || fail "nothing drew the pointer at $1, $2"
        xdotool mousedown 1
        sleep 0.6
        xdotool mouseup 1
    }
    press_key() {
        xdotool keydown --window "$wid" "$1"
        step "key $1"
        sleep 0.6
        xdotool keyup --window "$wid" "$1"
    }
    # Entry 0 in the viewer: the harbour picture, its lighthouse's white tower
    # at design (1688, 400). Its frame's edge at design (422, 155) turns to the
    # pointed-at look.
    point_and_click $seen0 211 $((STRIP + 77))
    wait_pixel "$wid" 844 $((STRIP + 200)) == f6f2ea 20 || fail "the viewer did not show the picture"
    sleep 0.5
    keep_shot extra_viewer
    press_key Escape
    wait_pixel "$wid" $seen0 == "$(g $seen0)" 10 || fail "the gallery did not come back"
    wait_steady $seen0
    # The music room by its tab; track 1 (heard) plays.
    point_and_click 85 $((STRIP + 368)) 85 $((STRIP + 368))
    # Track 2 (not heard) sits where the gallery's entry 3 was.
    wait_pixel "$wid" 745 $((STRIP + 41)) != "$(g 745 $((STRIP + 41)))" 20 ||
        fail "the music room did not appear"
    wait_steady 745 $((STRIP + 41))
    before=$(wc -l <"$levels")
    point_and_click 362 $((STRIP + 41)) 190 $((STRIP + 41))
    wait_levels "$before" 'L{5,}$' 15 ||
        { shot "$wid" "$work/music.rgb"; keep_shot extra_not_heard; fail "the track was not heard: $(levels_since "$before")"; }
    shot "$wid" "$work/music.rgb" || fail "no screenshot"
    keep_shot extra_music
    # The slider's knob (65 %) dragged past its left end (let go between the
    # stop button and the slider): -50 dB.
    xdotool mousemove --window "$wid" 717 $((STRIP + 492)) mousedown 1
    sleep 0.3
    xdotool mousemove --window "$wid" 600 $((STRIP + 492))
    sleep 0.3
    xdotool mousemove --window "$wid" 530 $((STRIP + 492))
    sleep 0.3
    xdotool mouseup 1
    before=$(wc -l <"$levels")
    wait_levels "$before" 'M{5,}$' 15 || fail "the track did not go quiet: $(levels_since "$before")"
    press_key Escape
    sleep 2
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    volume=$(sed -n '/<Music>/,/<\/Music>/p' "$dir/Save/config.xml" | sed -n 's:.*<Volume>\(.*\)</Volume>.*:\1:p')
    [[ $volume == 0 ]] || fail "the music volume kept is '$volume', not 0"
}

case_playthrough() {
    # The sample game played through as a player would: the opening movie
    # skipped, the title, the prologue, the story's first page saved with a
    # typed note, the choice, the harbour's ending, the title again, the save
    # loaded from the title, back to the title by the button bar, and the
    # gallery from the title's extra menu with the ending's picture seen.
    dir=$(make_game play)
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    skip_movie "$wid"
    wait_title "$wid" "$dir" || fail "the title was never shown"
    keep_shot play_title
    pass_title "$wid" "$dir" || fail "the title did not take the start"
    burst_scene "$wid" first 30 >/dev/null || wait_scene "$wid" second 30 >/dev/null ||
        fail "the prologue did not follow the title"
    keep_shot play_prologue
    # A click at each of the prologue's rests.
    click_through "$wid" text || fail "the text page was never shown"
    keep_shot play_text
    click_through "$wid" story_full || fail "the story's first page was never shown whole"
    keep_shot play_story
    # A save from the first page with a note typed through the keyboard.
    design_click 240 1040
    read -r rx ry < <(at 1200 170)
    wait_pixel "$wid" "$rx" "$ry" == 203858 15 || fail "the save button did not open the save screen"
    wait_still "$wid" 10 || fail "the save screen never came to rest"
    design_click 700 170
    read -r fx fy < <(at 900 500)
    wait_pixel "$wid" "$fx" "$fy" == 0c1424 15 || fail "the new-save row did not ask for a note"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    note="Playthrough 1"
    xdotool type --delay 120 "$note"
    sleep 1
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot play_save_note
    design_click 809 589
    wait_file "$dir/Save/SaveData001.dat" 60 || fail "the save wrote no slot 1"
    hex() { od -An -tx1 -v | tr -d ' \n'; }
    written=""
    for _ in $(seq 300); do
        hex <"$dir/Save/FLAG000" 2>/dev/null |
            grep -q "$(printf '%s' "$note" | iconv -f UTF-8 -t UTF-16LE | hex)" && { written=1; break; }
        sleep 0.2
    done
    [[ -n "$written" ]] || fail "the slot table does not hold the note '$note'"
    design_click 1729 941
    wait_scene "$wid" story_full 30 >/dev/null || fail "leaving the save screen did not bring the page back"
    # The choice, and its second plate: the harbour and its ending.
    read_to_choice "$wid" || fail "the choice was never shown as composed"
    keep_shot play_choice
    player_click "$wid" 480 $((STRIP + 190))
    wait_scene "$wid" harbour 30 >/dev/null || fail "the second plate did not take its branch"
    keep_shot play_branch
    # The ending's pages, a click each (its picture after the second), until
    # the title is back, without the opening movie.
    back=""
    for page in $(seq 30); do
        player_click "$wid" 150 $((STRIP + 460))
        ((page == 3)) && { sleep 1; shot "$wid" "$work/shot.rgb" && keep_shot play_ending; }
        title_or_movie "$wid" 2 && { back=1; break; }
    done
    [[ -n "$back" ]] || fail "the ending did not lead back to the title"
    wait_title "$wid" "$dir" || fail "the title did not settle"
    keep_shot play_title_again
    # The title's load: slot 1, はい, the saved page.
    title_click "$wid" "$dir" 960 668 || fail "the title's load was not taken"
    wait_pixel "$wid" "$rx" "$ry" == 203858 15 || fail "the title's load did not open the load screen"
    wait_still "$wid" 10 || fail "the load screen never came to rest"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot play_load_list
    design_click 700 170
    answer_yes || fail "the saved row asked nothing"
    wait_scene "$wid" story_full 30 >/dev/null || fail "the load did not bring the saved page back"
    keep_shot play_loaded
    # Back to the title by the button bar, then the extra menu's gallery: the
    # ending's picture (entry 3) seen, entries 1 and 2 locked alike.
    design_click 1520 1040
    answer_yes || fail "the title button asked nothing"
    title_without_movie "$wid" 30
    wait_title "$wid" "$dir" || fail "the title did not come back"
    # "おまけ": the extra menu, whose fifth entry (no extra scenes played) is
    # disabled where the main menu's fifth button was not; then "CGモード",
    # whose gallery covers the title's picture (watched at design 934, 154).
    title_click "$wid" "$dir" 960 852 600 852 || fail "おまけ did not open the extra menu"
    title_click "$wid" "$dir" 960 484 934 154 || fail "CGモード did not open the gallery"
    read -r sx sy < <(at 1630 154)
    read -r l1x l1y < <(at 934 154)
    read -r l2x l2y < <(at 1282 154)
    wait_pixel "$wid" "$sx" "$sy" != 000000 20 || fail "the gallery did not appear"
    # Judged once its cross-fade is over.
    wait_still "$wid" 30 || fail "the gallery never came to rest"
    cp "$work/still_b.rgb" "$work/gallery.rgb"
    keep_shot play_gallery
    g() { pixel "$work/gallery.rgb" "$1" "$2" "$WIDTH"; }
    [[ $(g "$l1x" "$l1y") == "$(g "$l2x" "$l2y")" ]] || fail "locked entries differ"
    [[ $(g "$sx" "$sy") != "$(g "$l1x" "$l1y")" ]] || fail "the ending's picture is not seen in the gallery"
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}

case_second_play_backlog() {
    # はじめから a second time in the same run, after a play that recorded its
    # pages: in Japanese after the harbour's ending, in English after the
    # button bar's return to the title. The prologue's text page (three lines
    # with ruby) is no page of the backlog, in the second play as in the
    # first: the backlog opened on the story's first page holds that page
    # alone, one line in its bottom block (the text from design x 197, lines
    # 48 high from y 114 of each block 312 high), nothing above it.
    local language
    for language in 3 0; do
        dir=$(make_game "second_play_$language")
        sed -i "s:<Language>[0-9]</Language>:<Language>$language</Language>:" "$dir/Save/config.xml"
        grep -q "<Language>$language</Language>" "$dir/Save/config.xml" || fail "the language was not set"
        start_past_title "$dir" "$work/run_$language.log"
        click_through "$wid" text || fail "the text page was never shown"
        click_through "$wid" story_full || fail "the story's first page was never shown whole"
        if ((language == 3)); then
            read_to_choice "$wid" >/dev/null || fail "the choice was never shown as composed"
            player_click "$wid" 480 $((STRIP + 190))
            wait_scene "$wid" harbour 30 >/dev/null || fail "the second plate did not take its branch"
            back=""
            for _ in $(seq 30); do
                player_click "$wid" 150 $((STRIP + 460))
                title_or_movie "$wid" 2 && { back=1; break; }
            done
            [[ -n "$back" ]] || fail "the ending did not lead back to the title"
        else
            design_click 1520 1040
            answer_yes || fail "the title button asked nothing"
            title_without_movie "$wid" 30
        fi
        wait_title "$wid" "$dir" || fail "the title did not settle"
        pass_title "$wid" "$dir" || fail "the title did not take the second start"
        click_through "$wid" text || fail "the second play's text page was never shown"
        click_through "$wid" story_full || fail "the second play's first page was never shown whole"
        # The backlog by the wheel, once it shows with one screen of pages
        # (its scroll track empty).
        xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 4
        read -r tx ty < <(at 1532 500)
        wait_pixel "$wid" "$tx" "$ty" == 141c30 15 ||
            { keep_shot "second_play_backlog_wrong_$language"; fail "the wheel did not open the backlog with one screen of pages"; }
        wait_still "$wid" 10 || fail "the backlog never came to rest"
        shot "$wid" "$work/shot.rgb" "$STRIP" || fail "no screenshot"
        keep_shot "second_play_backlog_$language"
        # Ink in block $1 from design y $2 to $3 below the block's top.
        ink() {
            local x0 y0 x1 y1
            read -r x0 y0 < <(at 150 $((312 * $1 + $2)))
            read -r x1 y1 < <(at 1440 $((312 * $1 + $3)))
            bright_in_box "$work/shot.rgb" "$WIDTH" "$x0" $((y0 - STRIP)) "$x1" $((y1 - STRIP))
        }
        ink 2 114 162 || fail "the backlog does not show the story's first page ($language)"
        ink 2 164 321 && fail "the backlog's first page runs on past its one line ($language)"
        ink 1 31 321 && fail "the backlog holds a page before the story's first ($language)"
        ink 0 31 321 && fail "the backlog holds a page before the story's first ($language)"
        grep -q "message box" "$work/run_$language.log" && fail "a message was shown ($language)"
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program"
    done
}

case_extras_after_movie() {
    # A game played to both endings (unlocked.mes marks what they unlock and
    # goes on to the start script), started as a player starts it: after the
    # opening movie, each extra screen entered from the title's extra menu
    # shows only its own pictures, the frame composed from them over black,
    # and nothing that the movie or the title left in the layers under it.
    # Leaving a screen brings the title back without the opening movie. Then
    # scene 2, picked on the scene replay screen, replays: its first page over
    # its branch's picture, and at its end the scene replay screen again.
    make_game_at after_movie unlocked.mes
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    skip_movie "$wid"
    press_key() {
        xdotool keydown --window "$wid" "$1"
        step "key $1"
        sleep 0.6
        xdotool keyup --window "$wid" "$1"
    }
    # The title's extra menu (おまけ), then its entry $1 (0 gallery, 1 scene
    # replay, 2 music room, 3 endings), whose screen covers the title's
    # picture (watched at design 934, 154).
    open_extra() {
        title_click "$wid" "$dir" 960 852 600 852 || fail "おまけ did not open the extra menu"
        title_click "$wid" "$dir" 960 $((484 + 92 * $1)) 934 154 || fail "extra entry $1 did not open"
    }
    # Scene replay last: it goes on to the replay.
    for entry in 0 2 3 1; do
        open_extra $entry
        scene=(gallery scene_replay music endings)
        scene=${scene[entry]}
        if [[ $scene == music ]]; then
            # The music room's pictures are not composed here: the band along
            # the bottom, translucent black over nothing, must be black.
            wait_pixel "$wid" 100 $((STRIP + 529)) == 000000 20 ||
                { keep_shot extras_music; fail "the music room's footer shows what lies under it"; }
            sleep 1
            shot "$wid" "$work/shot.rgb"
            keep_shot extras_music
        else
            seen=$(wait_scene "$wid" $scene 30) || { keep_shot extras_$scene; fail "the $scene screen is not its own pictures alone ($seen)"; }
            keep_shot extras_$scene
        fi
        if [[ $scene == gallery ]]; then
            # Entry 2 in the viewer (its picture over the whole screen), then
            # back: the gallery as before, with nothing of the picture.
            read -r vx vy < <(at 934 155)
            player_click "$wid" "$vx" "$vy" scene_gone "$wid" gallery
            xdotool mousemove --window "$wid" 5 $((STRIP + 5))
            wait_pixel "$wid" 100 $((STRIP + 529)) != 000000 20 || fail "the viewer did not open"
            sleep 1
            shot "$wid" "$work/shot.rgb"
            keep_shot extras_viewer
            # Escape, again while the viewer is still busy and loses it:
            # pressed only while a fresh screenshot shows the viewer, then
            # the picture is waited for to change (a second Escape at the
            # gallery would leave it).
            for try in 1 2 3; do
                wait_pixel "$wid" 100 $((STRIP + 529)) != 000000 1 || break
                press_key Escape
                wait_pixel "$wid" 100 $((STRIP + 529)) == 000000 10 && break
            done
            seen=$(wait_scene "$wid" gallery 30) ||
                { keep_shot extras_gallery_again; fail "back from the viewer the gallery is not its own pictures alone ($seen)"; }
        fi
        ((entry == 1)) && break
        # Escape leaves for the title (its start button's plate); a key
        # taken while the screen is still busy is lost, so it is pressed
        # again, once the picture has come to rest without the title.
        for try in 1 2 3; do
            if ((try > 1)); then
                wait_still "$wid" 10
                title_or_movie "$wid" 1 && break
            fi
            press_key Escape
            title_or_movie "$wid" 10 && break
        done
    done
    # Scene 2 (design 1113, 231) on the scene replay screen: its ending
    # replays from its first page, over the harbour's picture.
    read -r sx sy < <(at 1113 231)
    player_click "$wid" "$sx" "$sy" scene_gone "$wid" scene_replay
    wait_scene "$wid" harbour 30 >/dev/null || fail "picking scene 2 did not replay it"
    keep_shot extras_replay
    # A click a page in the message window's text (design 1200, 960), where
    # the scene replay screen has nothing.
    back=""
    for page in $(seq 30); do
        player_click "$wid" 600 $((STRIP + 480))
        xdotool mousemove --window "$wid" 5 $((STRIP + 5))
        wait_scene "$wid" scene_replay 3 >/dev/null && { back=1; break; }
    done
    [[ -n "$back" ]] || fail "the replay did not lead back to the scene replay screen"
    keep_shot extras_replay_back
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}

case_endings() {
    # Both endings as a player meets them, each page over the scene its text
    # tells with the characters who speak. The way home (the choice's third
    # plate) leads into the harbour ending, whose first page stands over the
    # harbour in the morning. On its fourth page the backlog (the wheel)
    # shows its three newest pages; the two spoken ones have their voice
    # button (♪), the told one between them none; the newest one's button
    # plays its voice again, heard through the null output (the music and
    # the screens' sounds switched off, so that only voices are heard). The
    # oldest one's resume (遥's 「来たよ。ほら、あの船！」, page 2) and はい bring
    # that page back over its own scene, and the pages go on from there.
    make_game_at endings story.mes \
        "<Music><Enable>0</Enable></Music><Effect><Enable>0</Enable></Effect>"
    levels=$work/levels.txt
    SDL_AUDIODRIVER=none TAVROSEL_SOUND_LEVELS=$levels start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown whole"
    read_to_choice "$wid" >/dev/null || { keep_shot endings_choice_missed; fail "the choice was never shown as composed"; }
    # Pages from the one shown on (scene $1, ...), a click in the message
    # window's text each, each page waited for whole before the next click.
    ending_pages() {
        local scene
        for scene in "$@"; do
            player_click "$wid" 150 $((STRIP + 460))
            xdotool mousemove --window "$wid" 5 $((STRIP + 530))
            seen=$(wait_scene "$wid" "$scene" 30) || { keep_shot "${scene}_wrong"; fail "$scene was not shown as composed ($seen)"; }
            keep_shot "$scene"
        done
    }
    # The third plate (家に帰る): the harbour ending's first page at dawn.
    player_click "$wid" 480 $((STRIP + 247))
    seen=$(wait_scene "$wid" harbour_page1 30) || { keep_shot endings_home_wrong; fail "the way home's first page is not over the harbour in the morning ($seen)"; }
    keep_shot endings_home_page1
    ending_pages ending2_page2 ending2_page3 ending2_page4
    # The backlog, with the pointer then moved off its blocks (a pointed
    # block shows its voice button lit).
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 4
    read -r tx ty < <(at 1532 500)
    wait_pixel "$wid" "$tx" "$ty" == b8c8f0 15 || fail "the wheel did not open the backlog"
    read -r ox oy < <(at 1700 730)
    xdotool mousemove --window "$wid" "$ox" "$oy"
    wait_still "$wid" 10 || fail "the backlog never came to rest"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot endings_backlog
    # The middle of each block's voice button (design 71, 192 + 312 i).
    button() { read -r vx vy < <(at 71 $((192 + 312 * $1))); pixel "$work/shot.rgb" "$vx" "$vy" "$WIDTH"; }
    [[ $(button 0) == "$(button 2)" ]] || fail "the spoken pages' voice buttons differ ($(button 0), $(button 2))"
    [[ $(button 1) != "$(button 0)" ]] || fail "the told page shows a voice button"
    # Silence once the page's own voice is over, then the newest block's
    # voice button: its voice, loud for a while (a loaded machine may starve
    # the sound for up to three readings between loud ones), then silence.
    wait_levels 0 'Z{10}$' 20 || fail "the voices did not go quiet: $(levels_since 0)"
    before=$(wc -l <"$levels")
    design_click 71 816
    wait_levels "$before" 'L([ZM]{0,3}L){4}' 15 || fail "the voice button played no voice: $(levels_since "$before")"
    wait_levels "$before" 'L([ZM]{0,3}L){4}.*Z{5}$' 15 || fail "the replayed voice did not end: $(levels_since "$before")"
    # The oldest block's resume (design 72, 110): its page over its own scene.
    read -r ox oy < <(at 1700 730)
    xdotool mousemove --window "$wid" "$ox" "$oy"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    design_click 72 110
    answer_yes || fail "the resume button asked nothing"
    xdotool mousemove --window "$wid" 5 $((STRIP + 530))
    seen=$(wait_scene "$wid" ending2_page2 30) || { keep_shot endings_resumed_wrong; fail "the resume did not bring 遥's page back over its scene ($seen)"; }
    keep_shot endings_resumed
    # A quick save on the third page (the button bar's Qセーブ).
    ending_pages ending2_page3
    design_click 368 1040
    wait_file "$dir/Save/thm201" 60 || fail "the quick save on the ending's third page wrote no slot 201"
    xdotool mousemove --window "$wid" 5 $((STRIP + 530))
    ending_pages ending2_page4
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    # Then a game that has reached both endings (unlocked.mes, then the
    # opening movie and the title), with its music on again. The quick save,
    # loaded from the title, brings the ending's third page back over its own
    # scene with the ending's music, and the pages go on into the backlog;
    # the button bar leads back to the title, where はじめから starts the
    # story at its first page. Then the lighthouse ending replayed from the extra modes: scene 1 on the
    # scene replay screen, its pages over their scenes. On its fourth page the
    # backlog's resume of its second page (真琴's), then the pages on to its
    # end and the scene replay screen again, where scene 2 replays from its
    # own first page: nothing of the page resumed before carries over into
    # the next replay.
    sed -i -e "s:<StartUp>story.mes</StartUp>:<StartUp>unlocked.mes</StartUp>:" \
        -e "/<Music>/,/<\/Music>/s:<Enable>0</Enable>:<Enable>1</Enable>:" "$dir/Save/config.xml"
    grep -q "<StartUp>unlocked.mes</StartUp>" "$dir/Save/config.xml" || fail "the start-up script was not set"
    sed -n "/<Music>/,/<\/Music>/p" "$dir/Save/config.xml" | grep -q "<Enable>1</Enable>" ||
        fail "the music was not switched on"
    levels=$work/replay_levels.txt
    SDL_AUDIODRIVER=none TAVROSEL_SOUND_LEVELS=$levels start "$dir" "$work/replay.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    skip_movie "$wid"
    open_load_screen
    # The quick saves' tab (design 867, 55), once it lists its save as a used
    # slot's (design 1200, 170).
    read -r rx ry < <(at 1200 170)
    for try in 1 2 3; do
        design_click 867 55
        xdotool mousemove --window "$wid" 5 $((STRIP + 5))
        wait_pixel "$wid" "$rx" "$ry" == 203858 10 && break
    done
    wait_pixel "$wid" "$rx" "$ry" == 203858 1 || fail "the quick saves' tab lists no save"
    wait_still "$wid" 10 || fail "the load screen never came to rest"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    design_click 700 170
    answer_yes || fail "the quick save's row asked nothing"
    xdotool mousemove --window "$wid" 5 $((STRIP + 530))
    seen=$(wait_scene "$wid" ending2_page3 30) || { keep_shot endings_loaded_wrong; fail "the load did not bring the ending's third page back over its scene ($seen)"; }
    keep_shot endings_loaded
    before=$(wc -l <"$levels")
    wait_levels "$before" 'L([ZM]{0,3}L){19}' 20 || fail "the loaded ending page has no music: $(levels_since "$before")"
    # The pages go on into the backlog: the next page, then the wheel opens
    # it (its back button's face at design 1729, 940), and its back button
    # returns to the page.
    ending_pages ending2_page4
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 4
    read -r bx by < <(at 1729 940)
    wait_near "$wid" "$bx" "$by" 263c68 8 15 || { keep_shot endings_loaded_no_backlog; fail "the loaded ending keeps no backlog"; }
    wait_still "$wid" 10 || fail "the backlog never came to rest"
    design_click 1729 940
    xdotool mousemove --window "$wid" 5 $((STRIP + 530))
    wait_scene "$wid" ending2_page4 30 >/dev/null || fail "the backlog's back button did not return to the page"
    # Back to the title by the button bar.
    to_title() {
        shot "$wid" "$work/shot.rgb" || fail "no screenshot"
        design_click 1520 1040
        answer_yes || fail "the title button asked nothing"
        title_without_movie "$wid" 30
        wait_title "$wid" "$dir" || fail "the title did not settle"
    }
    to_title
    # はじめから after that load: the prologue, then the story from its first
    # page (not at the page loaded before).
    pass_title "$wid" "$dir" || fail "the title did not take the start"
    click_through "$wid" text || fail "the text page was never shown"
    click_through "$wid" story_full || fail "the story did not start at its first page"
    to_title
    title_click "$wid" "$dir" 960 852 600 852 || fail "おまけ did not open the extra menu"
    title_click "$wid" "$dir" 960 576 934 154 || fail "シーン回想 did not open"
    seen=$(wait_scene "$wid" scene_replay 30) || { keep_shot endings_scene_replay; fail "the scene replay screen was not shown ($seen)"; }
    read -r sx sy < <(at 659 231)
    player_click "$wid" "$sx" "$sy" scene_gone "$wid" scene_replay
    xdotool mousemove --window "$wid" 5 $((STRIP + 530))
    seen=$(wait_scene "$wid" ending1_page1 30) || { keep_shot ending1_page1_wrong; fail "scene 1 did not replay from its first page over the lighthouse ($seen)"; }
    keep_shot ending1_page1
    ending_pages ending1_page2 ending1_page3 ending1_page4
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 4
    wait_pixel "$wid" "$tx" "$ty" == b8c8f0 15 || fail "the wheel did not open the backlog in the replay"
    xdotool mousemove --window "$wid" "$ox" "$oy"
    wait_still "$wid" 10 || fail "the backlog never came to rest in the replay"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    design_click 72 110
    answer_yes || fail "the resume button asked nothing in the replay"
    xdotool mousemove --window "$wid" 5 $((STRIP + 530))
    seen=$(wait_scene "$wid" ending1_page2 30) || { keep_shot endings_replay_resumed_wrong; fail "the resume did not bring 真琴's page back over its scene ($seen)"; }
    keep_shot endings_replay_resumed
    # A click a page in the message window's text (design 1200, 960, where
    # the scene replay screen has nothing) until that screen is back.
    back=""
    for page in $(seq 30); do
        player_click "$wid" 600 $((STRIP + 480))
        xdotool mousemove --window "$wid" 5 $((STRIP + 5))
        wait_scene "$wid" scene_replay 3 >/dev/null && { back=1; break; }
    done
    [[ -n "$back" ]] || fail "the replay did not lead back to the scene replay screen"
    read -r sx sy < <(at 1113 231)
    player_click "$wid" "$sx" "$sy" scene_gone "$wid" scene_replay
    xdotool mousemove --window "$wid" 5 $((STRIP + 530))
    seen=$(wait_scene "$wid" harbour_page1 30) || { keep_shot endings_second_replay_wrong; fail "scene 2 did not replay from its first page ($seen)"; }
    keep_shot endings_second_replay
    grep -q "message box" "$work/replay.log" && fail "a message was shown in the replays"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}
