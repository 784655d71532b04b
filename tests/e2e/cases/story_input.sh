#!/usr/bin/env bash
# The story and input: pages, clicks and keys, the choice, the button bar, the
# backlog, what a game maker's scripts may do, texture sprites, fades.
# Sourced by run_game.sh: each case_<name> is the end-to-end run <name>.

# Goes on from a rest of window $1 that waits for a click (the script's
# click wait, which takes a press only once it runs: one pressed and
# released before the script reaches it is not taken) and whose picture
# holds until the click is taken. Once the picture is at rest, a short press
# at x $2, y $3; when the picture has not changed at all $4 seconds after it,
# the press came before the wait and is made again, until $5 seconds in all.
click_rest() {
    local wid=$1 x=$2 y=$3 settle=$4 deadline
    deadline_in deadline "$5"
    xdotool mousemove --window "$wid" "$x" "$y"
    wait_still "$wid" "$5" || return 1
    mv "$work/still_b.rgb" "$work/rest.rgb"
    while :; do
        short_press "$wid" "$x" "$y"
        until_true "$settle" picture_differs "$wid" "$work/rest.rgb" && return 0
        ((shot_us < deadline)) || return 1
        step "the picture did not change: the press came before the click wait"
    done
}

case_story() {
    # The story pages, started on their own, at the slowest text speed (150 ms
    # a character): the first page shows part way, then whole; a click brings
    # the second page with its speaker's name. The click and the keys are as
    # quick as xdotool makes them (press and release at once, often taken by
    # the program in one pass): the page still takes each. The page shows
    # part way for less than three seconds: screenshots are taken back to
    # back for it.
    make_game_at story story.mes "<MesWnd><Speed>0</Speed></MesWnd>"
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    burst_scene "$wid" story_mid 20 || fail "the first page was never seen part way"
    keep_shot story_mid
    wait_scene "$wid" story_full 20 || fail "the first page was never shown whole"
    keep_shot story_full
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 1
    wait_scene "$wid" story_next 20 || fail "a click did not bring the second page"
    keep_shot story_next
    # Again from the start: while the first page shows part way, two quick
    # presses of Return (each pressed and released at once, 20 ms apart, as
    # the window system reads a press within 2 ms of the key's release as the
    # key still held) complete it and end it: the second page.
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    start "$dir" "$work/keys.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    burst_scene "$wid" story_mid 20 >/dev/null || fail "the first page was never seen part way again"
    xdotool key --delay 20 Return Return
    seen=$(wait_scene "$wid" story_next 20) ||
        fail "two quick presses of Return did not complete the first page and end it ($seen)"
    keep_shot story_keys
    # An English page with its speaker's name (english.mes), at the same
    # speed: part way, its first characters show as on the completed page,
    # the tails of their g, j, p and y under the line included, and so does
    # the name above them.
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
    make_game_at english english.mes "<MesWnd><Speed>0</Speed></MesWnd>"
    sed -i 's:<Language>3</Language>:<Language>0</Language>:' "$dir/Save/config.xml"
    grep -q "<Language>0</Language>" "$dir/Save/config.xml" || fail "the language was not set"
    start "$dir" "$work/english.log"
    wid=$(wait_window) || fail "the main window did not appear for the English page"
    english_part_way_whole "$wid" ||
        fail "part way, the English page's first characters did not show as on the completed page"
}

# The English page of english.mes in window pixels below the menu strip: 42
# characters on one line, one every 10 pixels from x 110, their glyphs from
# y 445 down (the name's tails end above it).
ENGLISH_LEFT=110 ENGLISH_CELL=10 ENGLISH_LENGTH=42 ENGLISH_TOP=445

# Screenshots of window $1, 0.4 s apart (more than a character's 150 ms at
# the slowest speed), until three in a row show the page alike but for the
# part after its last character (the completed page, its prompt blinking
# there), 30 s at most. True when an earlier one shows the page part way
# with its first ten characters as on the completed page: the same but for
# the part after the tenth character.
english_part_way_whole() {
    local wid=$1 n=0 k deadline shots=$work/english
    alike_after() { # shots $1 and $2 the same but right of character $3 and below the name
        "$screenshot" same "$shots/$1.rgb" "$shots/$2.rgb" "$WIDTH" \
            $((ENGLISH_LEFT + $3 * ENGLISH_CELL)) "$ENGLISH_TOP" "$WIDTH" "$HEIGHT"
    }
    deadline_in deadline 30
    rm -rf "$shots"
    mkdir "$shots"
    while :; do
        n=$((n + 1))
        shot "$wid" "$shots/$n.rgb" "$STRIP" || return 1
        cp "$work/shot.xwd" "$shots/$n.xwd"
        if ((n > 3)) && ! "$screenshot" same "$shots/1.rgb" "$shots/$n.rgb" "$WIDTH" &&
            alike_after $((n - 2)) $((n - 1)) "$ENGLISH_LENGTH" &&
            alike_after $((n - 1)) "$n" "$ENGLISH_LENGTH"; then
            break
        fi
        ((shot_us < deadline)) || { step "the English page was never seen completed"; return 1; }
        sleep 0.4
    done
    step "the English page completed in shot $n"
    cp "$shots/$n.xwd" "$work/shot.xwd"
    keep_shot english_whole
    for ((k = 1; k < n - 2; ++k)); do
        if ! alike_after "$k" "$n" "$ENGLISH_LENGTH" && alike_after "$k" "$n" 10; then
            step "shot $k shows the English page part way with its first ten characters whole"
            cp "$shots/$k.xwd" "$work/shot.xwd"
            keep_shot english_part_way
            rm -rf "$shots"
            return 0
        fi
    done
    return 1
}

case_screenshots() {
    # The first scene once both characters have walked on and faded in, then
    # the second scene after the cross-fade, each equal to the frame composed
    # here from the same pictures, then the text page and the language page.
    dir=$(make_game shots)
    start_past_title "$dir"
    burst_scene "$wid" first 30 || fail "the first scene was never shown as composed"
    wait_scene "$wid" second 30 || fail "the second scene was never shown as composed"
    # A click ends the second scene's rest (the text page's rest does not
    # follow at once, so the click cannot reach it).
    click_through "$wid" text || fail "a click did not bring the text page"
    # The text page over the second scene: the scene as composed around the
    # text, ink in every glyph and ruby cell.
    wait_scene "$wid" text 30 || fail "the text page was never shown with all its glyphs"
    # Then the language page: its lines come from the language tables, laid
    # out by the engine in outlined glyphs.
    wait_scene "$wid" language 40 || fail "the language page was never shown with all its glyphs"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}

case_one_click_one_page() {
    # One click on the text page, held as a player's click holds it (the
    # script goes on at the press, long before the release), goes on to the
    # language page only; so does one press of Enter: screenshots taken back
    # to back from the text page's end show the language page before the
    # story's first page, and it rests its own eight seconds. An input made
    # while the music still fades (1.5 s after the page) is not for the
    # page's rest: it is made again while the text page shows.
    language_or_story() {
        judge "$work/shot.rgb" language >/dev/null && { seen=language; return 0; }
        judge "$work/shot.rgb" story_full >/dev/null && { seen=story_full; return 0; }
        return 1
    }
    for input in click key; do
        start_at_text_page "one_$input"
        for try in $(seq 8); do
            scene_gone "$wid" text && break
            if [[ $input == click ]]; then
                short_press "$wid" 480 $((STRIP + 100))
            else
                xdotool keydown Return
                step "Enter down"
                sleep 0.3
                xdotool keyup Return
            fi
            until_true 3 scene_gone "$wid" text && break
        done
        seen=""
        burst_until "$wid" 30 "$STRIP" language_or_story || fail "nothing followed the text page ($input)"
        [[ $seen == language ]] || { keep_shot "one_${input}_skipped"; fail "one $input went past the language page"; }
        keep_shot "one_${input}_language"
        language_at=$shot_us
        wait_scene "$wid" story_full 40 >/dev/null || fail "the story's first page did not follow the language page"
        ((shot_us - language_at >= 4000000)) ||
            fail "the language page went after $(((shot_us - language_at) / 1000)) ms without an input ($input)"
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program"
    done
}

case_choice() {
    # The text page goes on at a click; after the story's pages the game
    # offers its choice of three: the plates over the second scene as
    # composed (their Japanese labels left to the kept screenshot), an auto
    # save made before them (the bar's load button opens on it), auto mode
    # switched on and kept by a right click that hides the plates until the
    # next click, then a click on the second plate takes its branch.
    start_at_text_page choice
    # A click ends the text page's rest (which follows the 1.5 s the music
    # takes to fade): the page goes before its fifteen seconds are over,
    # timed from the screenshot that showed it to the first that no longer
    # did (from the start of the one that showed it to the end of the other,
    # the longest the page can have shown: without a click it shows 16.5 s
    # at least, so under 15 s the click ended it). Each click is held until
    # a screenshot shows the page gone (a click during the fade is not for
    # the rest), for up to 3 s, then made again.
    shown=$shot_us
    gone_end=
    text_gone() {
        program_runs
        scene_gone "$wid" text && gone_end=${gone_end:-$shot_end_us}
    }
    for _ in $(seq 20); do
        player_click "$wid" 480 $((STRIP + 100)) text_gone
        until_true 2 text_gone && break
    done
    [[ -n $gone_end ]] || fail "the text page stayed in spite of the clicks"
    ((gone_end - shown < 15000000)) ||
        fail "the text page rested $(((gone_end - shown) / 1000)) ms in spite of the clicks"
    read_to_choice "$wid" || { keep_shot choice_missed; fail "the choice was never shown as composed"; }
    keep_shot choice
    # The auto save is written once the plates have faded in, a moment after
    # they are seen whole.
    wait_file "$dir/Save/FLAG101" 60 || fail "no auto save was made before the choice"
    # The bar under the plates follows the saves: the auto save, this game's
    # first, opens its ロード, which then looks as the open Ｑセーブ beside it
    # (their panels left of the labels, the pointer off the bar).
    read -r qx qy < <(at 316 1040)
    read -r lx ly < <(at 444 1040)
    read -r ax ay < <(at 700 1040)
    looks_open() { # the button at window pixels $1 $2 looks as Ｑセーブ does
        shot "$wid" "$work/poll.rgb" &&
            [[ $(pixel "$work/poll.rgb" "$1" "$2" "$WIDTH") == $(pixel "$work/poll.rgb" "$qx" "$qy" "$WIDTH") ]]
    }
    until_true 20 looks_open "$lx" "$ly" ||
        { keep_shot choice_load_closed; fail "the bar's load button stayed disabled after the auto save"; }
    # Auto mode switched on at the choice by the bar's オート (lit); a right
    # click off the plates runs the right-click action (by default it hides
    # the plates and the window) and auto mode stays on past the choice; a
    # click brings the plates back with オート still lit.
    design_click 752 1040
    wait_near "$wid" "$ax" "$ay" cca33f 40 10 || { keep_shot choice_auto_unlit; fail "the bar's auto button did not light"; }
    xdotool mousemove --window "$wid" 480 $((STRIP + 50)) mousedown 3
    sleep 0.3
    xdotool mouseup 3
    step "right click off the plates"
    until_true 10 scene_gone "$wid" choice ||
        { keep_shot choice_kept; fail "a right click at the choice did not hide the plates"; }
    wait_still "$wid" 10 || fail "the choice never came to rest after the right click"
    scene_gone "$wid" choice || { keep_shot choice_kept; fail "the plates came to rest shown after the right click"; }
    player_click "$wid" 480 $((STRIP + 50))
    wait_scene "$wid" choice 10 >/dev/null ||
        { keep_shot choice_hidden; fail "a click did not bring the plates back"; }
    wait_near "$wid" "$ax" "$ay" cca33f 40 10 ||
        { keep_shot choice_auto_ended; fail "the right click at the choice ended auto mode"; }
    player_click "$wid" 480 $((STRIP + 190))
    wait_scene "$wid" harbour 30 >/dev/null || fail "the second plate did not take its branch"
    keep_shot choice_branch
    ! grep -q "message box" "$work/run.log" || fail "a message box was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}

case_read_page_kept() {
    # Pass the text page and the story's pages up to the choice (Ctrl held),
    # then quit with Alt+F4: the read-text record (eight bytes, room for every page of
    # the game) and the system flag file are written. The next start reads
    # both back: the text page counts as read (message 0 gives message 1)
    # and the kept byte flag is set (message 2), and a quit at its title
    # writes every byte back. A third start with 既読スキップ on passes every
    # story page read, the last ones too, up to the choice, whose auto save
    # tells it.
    dir=$(make_game read)
    no_exit_confirmation "$dir"
    quit_by_keys() {
        xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
        xdotool key alt+F4
        wait_exit 20 || fail "Alt+F4 did not end the program ($1)"
        [[ $status == 0 ]] || fail "exit code $status ($1)"
    }
    record() { od -An -tx1 "$dir/Save/onemes.dat" 2>/dev/null | tr -d ' \n'; }
    # True once an auto save (written as the choice shows) is newer than
    # file $1, for up to 60 seconds.
    auto_saved_since() {
        local deadline=$((SECONDS + 60))
        until [[ -n $(find "$dir/Save" -name 'SaveData1??.dat' -newer "$1") ]]; do
            ((SECONDS < deadline)) || return 1
            sleep 0.2
        done
    }
    touch "$work/before_first"
    start_past_title "$dir" "$work/first.log"
    # Ctrl held passes each page as the click that reads it does.
    xdotool keydown --window "$wid" ctrl
    step "ctrl held"
    auto_saved_since "$work/before_first" || fail "Ctrl held did not reach the choice"
    xdotool keyup --window "$wid" ctrl
    quit_by_keys "at the choice"
    [[ -f "$dir/Save/FLAG000" ]] || fail "the system flag file was not written"
    [[ $(record) == 9fc0000000000000 ]] || fail "the read-text record is '$(record)', not 9fc0000000000000"
    start "$dir" "$work/second.log"
    wid=$(wait_window) || fail "the main window did not appear again"
    skip_movie "$wid"
    wait_title "$wid" "$dir" || fail "the title was never shown on the second start"
    quit_by_keys "at the title"
    [[ $(record) == ffc0000000000000 ]] ||
        fail "after a start and a quit at the title the record is '$(record)', not ffc0000000000000"
    sed -i 's:<Config>:<Config><OneMes>1</OneMes>:' "$dir/Save/config.xml"
    grep -q "<OneMes>1</OneMes>" "$dir/Save/config.xml" || fail "既読スキップ was not switched on"
    touch "$work/before_third"
    start_past_title "$dir" "$work/third.log"
    click_through "$wid" text || fail "the text page was never shown on the third start"
    for _ in 1 2 3; do
        short_press "$wid" 480 $((STRIP + 100))
        until_true 5 scene_gone "$wid" text && break
    done
    auto_saved_since "$work/before_third" ||
        { shot "$wid" "$work/shot.rgb"; keep_shot skip_read_stopped; fail "skipping read pages stopped before the choice"; }
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the third run"
    grep -q "message box" "$work/first.log" "$work/second.log" "$work/third.log" && fail "a message was shown"
}

case_read_pages_kept_without_flags() {
    # A read-text record (messages 0, 8, 9 and 30 read) beside a system flag
    # file that is missing, then beside one that is damaged and made anew at
    # the start (its one box answered by itself): a start ended by SIGTERM
    # once its window shows (it writes what a quit writes) keeps every page
    # in the record, and the next start reads it back (message 1 marks that
    # the record said the text page was read) without a message.
    local how
    record() { od -An -tx1 "$dir/Save/onemes.dat" 2>/dev/null | tr -d ' \n'; }
    run_to_window() { # log, what the run is
        start "$dir" "$work/$1.log"
        wid=$(wait_window) || fail "the main window did not appear ($2)"
        kill -TERM "$pid"
        wait_exit 20 || fail "SIGTERM did not end the program ($2)"
        [[ $status == 0 ]] || fail "exit code $status ($2)"
    }
    for how in missing damaged; do
        dir=$(make_game "record_$how")
        if [[ $how == damaged ]]; then
            run_to_window "${how}_made" "the run that makes the flag file"
            [[ -f $dir/Save/FLAG000 ]] || fail "the system flag file was not written"
            truncate -s 1000 "$dir/Save/FLAG000"
        else
            rm -f "$dir/Save/FLAG000"
        fi
        printf '\x80\xc0\x00\x02\x00\x00\x00\x00' >"$dir/Save/onemes.dat"
        run_to_window "$how" "flag file $how"
        [[ $(record) == 80c0000200000000 ]] ||
            fail "after a start with the flag file $how the record is '$(record)', not 80c0000200000000"
        if [[ $how == damaged ]]; then
            [[ $(stat -c %s "$dir/Save/FLAG000.bad") == 1000 ]] || fail "the damaged flag file was not kept"
            [[ $(grep -c "\[message box\]" "$work/$how.log") == 1 ]] ||
                fail "the start with a damaged flag file did not show its one box"
        else
            grep -q "message box" "$work/$how.log" && fail "a message was shown (flag file $how)"
        fi
        run_to_window "${how}_next" "the start after the flag file was $how"
        [[ $(record) == c0c0000200000000 ]] ||
            fail "the next start did not read the record back: it is '$(record)', not c0c0000200000000"
        grep -q "message box" "$work/${how}_next.log" && fail "a message was shown at the next start ($how)"
    done
    # A record the kept flags say is kept but that is not there (its write
    # failed): one plain box names it as the player finds it, and why.
    rm "$dir/Save/onemes.dat"
    run_to_window gone "the record gone"
    [[ $(grep -c "\[message box\]" "$work/gone.log") == 1 ]] || fail "the missing record was not told in one box"
    grep -q ": Save/onemes.dat が存在しません$" "$work/gone.log" || fail "the box does not name Save/onemes.dat"
    grep -q "^指定されたファイルが見つかりません。" "$work/gone.log" || fail "the box does not say why"
    ! grep "onemes.dat" "$work/gone.log" | grep -q "start.mes(\|$dir/" ||
        fail "the box names a script position or the full path"
}

case_button_bar() {
    # The story pages on the 1920 x 1080 screen (started on their own, as the
    # story case does). The pointer over the auto button brings its help
    # balloon above the button, with the help text in it; the quick save on
    # the first page, a click to the second page, then the quick load brings
    # the first page back.
    start_story bar
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown whole"
    # Pixels of the window's shot in the design rectangle $2 $3 $4 $5 that are
    # near-white (ink) or near the balloon's fill, counted by kind ($1).
    count() {
        local kind=$1 x0=$(($2 / 2)) y0=$(($3 / 2 + STRIP)) w=$(($4 / 2)) h=$(($5 / 2)) y n=0
        for ((y = y0; y < y0 + h; ++y)); do
            n=$((n + $(od -An -v -tu1 -w3 -j $(((y * WIDTH + x0) * 3)) -N $((w * 3)) "$work/shot.rgb" |
                awk -v k="$kind" '{ w = $1 >= 200 && $2 >= 200 && $3 >= 200
                    f = $1 <= 40 && $2 >= 16 && $2 <= 48 && $3 >= 36 && $3 <= 72
                    n += k == "ink" ? w : f } END { print n + 0 }')))
        done
        echo $n
    }
    # The auto button's balloon: 398 x 86 from (553, 930); its text box of
    # thirteen wide characters from (583, 960), 338 x 26.
    balloon=(553 930 398 86) text=(583 960 338 26)
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    [[ $(count ink "${text[@]}") -lt 20 ]] || fail "the help text shows before the pointer is over a button"
    read -r mx my < <(at 752 1040)
    xdotool mousemove --window "$wid" "$mx" "$my"
    shown=""
    for _ in $(seq 50); do
        shot "$wid" "$work/shot.rgb" || continue
        fill=$(count fill "${balloon[@]}") ink=$(count ink "${text[@]}")
        ((fill > 1500 && ink > 40)) && { shown=1; break; }
        sleep 0.2
    done
    [[ -n "$shown" ]] || fail "no help balloon over the auto button (fill $fill, ink $ink)"
    keep_shot help_balloon

    # Quick save on the first page, then on to the second page.
    design_click 368 1040
    wait_file "$dir/Save/SaveData201.dat" 60
    [[ -f "$dir/Save/FLAG201" && -f "$dir/Save/SaveData201.dat" ]] || fail "the quick save wrote no slot 201"
    # The click after the save is done (a click during it is dropped).
    sleep 1
    advance_story 1 2
    # Quick load: the first page again (no name on its plate).
    design_click 624 1040
    # Away from the bar, which would show the button under the pointer lit and its help.
    xdotool mousemove --window "$wid" $(at 960 200)
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the quick load did not bring the first page back"
    keep_shot quick_load
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}

case_backlog() {
    # The story read on to its fifth page; the wheel opens the backlog over it
    # (the three newest pages with their speakers). A page back shows the
    # oldest; the second page's resume button and the confirmation's はい bring
    # the story back to that page, and a click goes on to the third.
    start_story backlog
    wait_scene "$wid" story_page1 30 >/dev/null || fail "the first page was never shown whole"
    advance_story 1 5
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 4
    # The scroll thumb in its track (nearly the whole track with four pages).
    read -r tx ty < <(at 1532 500)
    wait_pixel "$wid" "$tx" "$ty" == b8c8f0 15 || fail "the wheel did not open the backlog"
    wait_still "$wid" 10 || fail "the backlog never came to rest"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot backlog
    # The top block's page starts with "「", which hangs one cell left of
    # the text (design x 157 to 197): it is shown whole.
    read -r bx by < <(at 157 114)
    bright_in_box "$work/shot.rgb" "$WIDTH" "$bx" "$by" $((bx + 20)) $((by + 24)) ||
        fail "the opening bracket left of the text is not shown"
    # A page back: the blocks show pages 1 to 3; the second page's resume,
    # once they show.
    design_click 1729 347
    wait_change "$wid" "$work/shot.rgb" 10 || fail "a page back did not turn the backlog"
    shot "$wid" "$work/shot.rgb" || fail "no screenshot"
    keep_shot backlog_page_back
    design_click 72 422
    answer_yes || fail "the resume button asked nothing"
    wait_scene "$wid" story_page2 30 >/dev/null || fail "the resume did not bring the second page back"
    keep_shot backlog_resumed
    advance_story 2 3
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}

case_maker_paths() {
    # The paths of a game's own scripts that the story pages do not take
    # (maker_paths.mes, the text revealed at 150 ms a character): the page
    # written straight after a choice shows in the message window, a page
    # resumed from the backlog by a script that does not refresh the window
    # shows alone, and a voiced page in auto mode is revealed a character at
    # a time while its voice plays and turns once the voice has ended.
    make_game_at maker_paths maker_paths.mes \
        "<MesWnd><Speed>0</Speed></MesWnd><Dialog><03><Enable>0</Enable></03></Dialog>"
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    # Cell $2 of line $1 of the window's text (40 x 52 design pixels from
    # 220, 880), in window pixels: "x0 y0 x1 y1".
    cell() { echo $((110 + 20 * $2 + 1)) $((STRIP + 440 + 26 * ($1 - 1) + 1)) $((110 + 20 * $2 + 19)) $((STRIP + 440 + 26 * $1 - 1)); }
    # Ink in cell $2 of line $1 of the last shot; in none of cells $2 to $3
    # (dark).
    lit() { bright_in_box "$work/shot.rgb" "$WIDTH" $(cell "$1" "$2"); }
    dark() {
        local x0 y0 x1 y1
        read -r x0 y0 _ _ < <(cell "$1" "$2")
        read -r _ _ x1 y1 < <(cell "$1" "$3")
        ! bright_in_box "$work/shot.rgb" "$WIDTH" "$x0" "$y0" "$x1" "$y1"
    }
    # Until line $1 shows a page whole: ink in cell $2 (its closing "。"),
    # none in cells $3 to $4; up to $5 seconds.
    wait_page() {
        local deadline=$((SECONDS + $5))
        while ((SECONDS < deadline)); do
            kill -0 "$pid" 2>/dev/null || return 1
            shot "$wid" "$work/shot.rgb" && lit "$1" "$2" && dark "$1" "$3" "$4" && return 0
            sleep 0.2
        done
        return 1
    }
    wait_page 1 4 6 30 30 || fail "the first page was never shown"
    # A click above the window turns the page; the choice's plates fade in
    # there (its first plate from design y 265 to 380).
    design_click 960 322
    read -r px py < <(at 960 322)
    wait_pixel "$wid" "$px" "$py" != "$(pixel "$work/shot.rgb" "$px" "$py" "$WIDTH")" 20 ||
        fail "the choice was not shown"
    last=""
    for _ in $(seq 30); do
        sleep 0.3
        shot "$wid" "$work/poll.rgb" || continue
        now=$(pixel "$work/poll.rgb" "$px" "$py" "$WIDTH")
        [[ $now == "$last" ]] && break
        last=$now
    done
    design_click 960 322
    # "選んだ道の先。" at the start of the window's text, nothing after it.
    wait_page 1 6 8 40 30 || { keep_shot maker_after_choice; fail "the page after the choice is not in the message window"; }
    keep_shot maker_after_choice
    design_click 960 200
    # "三頁目。", then the long fourth page, over which the backlog opens.
    wait_page 1 3 5 40 30 || { keep_shot maker_third; fail "the third page was not shown"; }
    design_click 960 200
    wait_page 1 18 20 40 30 || fail "the fourth page was not shown"
    xdotool mousemove --window "$wid" 480 $((STRIP + 100)) click 4
    read -r tx ty < <(at 1532 500)
    wait_pixel "$wid" "$tx" "$ty" == b8c8f0 15 || fail "the wheel did not open the backlog"
    # The third page's resume button (the middle block; no confirmation).
    design_click 72 422
    wait_pixel "$wid" "$tx" "$ty" != b8c8f0 15 || fail "the resume did not leave the backlog"
    wait_page 1 3 5 40 30 || { keep_shot maker_resumed; fail "the resumed third page does not show alone"; }
    keep_shot maker_resumed
    design_click 960 200
    wait_page 1 18 20 40 30 || fail "the fourth page did not follow the resumed one"
    # Auto mode on (F1): the fourth page turns, and the voiced page comes on
    # the window's second line, its 34 characters over 5 s while its voice
    # lasts 8 s.
    xdotool keydown --window "$wid" F1
    sleep 0.3
    xdotool keyup --window "$wid" F1
    deadline=$((SECONDS + 30))
    until shot "$wid" "$work/shot.rgb" && lit 2 0; do
        ((SECONDS < deadline)) || fail "the voiced page was not shown in auto mode"
        sleep 0.1
    done
    keep_shot maker_voiced
    dark 2 27 32 || fail "the voiced page was shown whole at once in auto mode"
    # Once the voice has ended the page turns by itself to "おわり。".
    wait_page 1 3 5 40 30 || fail "the voiced page did not turn when its voice ended"
    shot "$wid" "$work/shot.rgb" && dark 2 0 32 || fail "the voiced page stayed under the next"
    ! grep -q "message box" "$work/run.log" || fail "a message box was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}

case_texture_part() {
    # A texture sprite over a coloured background (texture.mes): where the
    # sprite is clear the background shows, where it is half covered the two
    # mix, where it is opaque its colour; and the window holds every pixel
    # of the picture opaque (its spare byte, which ffmpeg reads from the
    # screenshot as alpha, is 0xFF). Window pixels: design pixels halved.
    make_game_at texture texture.mes
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    opaque_x=350 row=$((STRIP + 160))
    wait_pixel "$wid" "$opaque_x" "$row" == c03020 20 || fail "the texture sprite was never shown"
    keep_shot texture_part
    ffmpeg -loglevel error -y -i "$work/shot.xwd" -f rawvideo -pix_fmt rgba "$work/shot.rgba" ||
        fail "the screenshot cannot be read"
    for check in "background 100 $((STRIP + 400)) 2060a0" "clear 230 $row 2060a0" \
        "half-covered 290 $row 90b0d0" "opaque $opaque_x $row c03020"; do
        read -r what x y colour <<<"$check"
        seen=$(od -An -tx1 -j $(((y * WIDTH + x) * 4)) -N4 "$work/shot.rgba" | tr -d ' \n')
        [[ $seen == "${colour}ff" ]] || fail "the $what pixel at $x, $y is $seen (RGBA), not ${colour}ff"
    done
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}

case_texture_under_window() {
    # A texture sprite under the message window (texture_window.mes): a red
    # texture sprite at priority 10 over the lower screen, a page in the
    # window above it. The sprite shows above the window; the window's frame
    # tints it; every character of the page shows white on it. Window
    # pixels: design pixels halved; the page's cells are 40 design pixels
    # wide from 220, 880.
    make_game_at texture_window texture_window.mes
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    shown="" deadline=$((SECONDS + 40))
    while ((SECONDS < deadline)); do
        kill -0 "$pid" 2>/dev/null || fail "the program ended"
        if shot "$wid" "$work/page.rgb" && bright_in_box "$work/page.rgb" "$WIDTH" 530 \
            $((STRIP + 440)) 550 $((STRIP + 466)); then
            shown=1
            break
        fi
        sleep 0.2
    done
    [[ -n $shown ]] || fail "the page's last characters never showed over the sprite"
    keep_shot texture_under_window
    p() { pixel "$work/page.rgb" "$1" "$2" "$WIDTH"; }
    [[ $(p 480 $((STRIP + 340))) == c03020 ]] ||
        fail "the sprite above the window is $(p 480 $((STRIP + 340))), not c03020"
    [[ $(p 700 $((STRIP + 490))) != c03020 ]] || fail "the window's frame lies under the sprite"
    for cell in 0 1 2 3 4 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21; do
        x=$((110 + 20 * cell))
        bright_in_box "$work/page.rgb" "$WIDTH" "$x" $((STRIP + 440)) $((x + 20)) $((STRIP + 466)) ||
            fail "character $cell of the page does not show over the sprite"
    done
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}

case_fade_black() {
    # The fade sprite (priority 15) closes the screen over characters above
    # its priority (fade_black.mes): the sea with both characters; a click
    # closes it to black with the band wipe, and the characters stay under the
    # black while the scene changes behind it; a click opens it on the
    # harbour with the characters' places exchanged; a click closes it again
    # and the first scene comes back behind the black; a click opens it with
    # the screen library's fade of the fade sprite. Each rest waits for a
    # click and its release, so one quick click goes on by one step. Behind
    # the black the script still changes the scene before it waits: a click
    # is made again while the picture shows no change (click_rest).
    make_game_at fade_black fade_black.mes
    start "$dir" "$work/run.log"
    wid=$(wait_window) || fail "the main window did not appear"
    seen=$(wait_scene "$wid" first 30) || fail "the first scene never showed ($seen)"
    keep_shot fade_first
    for step in black:closed swapped:opened black:closed_again first:faded; do
        scene=${step%%:*}
        click_rest "$wid" 480 $((STRIP + 100)) 10 60 || fail "no click was taken at the rest before $scene"
        seen=$(wait_scene "$wid" "$scene" 30)
        found=$?
        keep_shot "fade_${step#*:}"
        ((found == 0)) || fail "after a click the screen is not $scene ($seen)"
    done
    grep -q "message box" "$work/run.log" && fail "a message was shown"
    kill -TERM "$pid"
    wait_exit 20 || fail "SIGTERM did not end the program"
}
