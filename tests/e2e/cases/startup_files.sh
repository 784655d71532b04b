#!/usr/bin/env bash
# Files read at start-up: missing, damaged, unwritable or unreadable
# settings, flag files and archives.
# Sourced by run_game.sh: each case_<name> is the end-to-end run <name>.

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
    # config.xml cannot be written at exit: the player is told once, and why.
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
    # In the player's language (the sample's Japanese), naming the file in
    # the save folder, and why.
    told=$(grep -c "設定ファイル Save/config.xml に書き込めなかったため、今回の設定は保存されていません。" "$work/run.log")
    [[ $told == 1 ]] || fail "the player was told $told times that the settings were not saved"
    grep -q "^ファイルがあるべき場所にフォルダーがあります。" "$work/run.log" ||
        fail "the box does not say why the settings were not saved"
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
