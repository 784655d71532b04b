#!/usr/bin/env bash
# Works out, once before the end-to-end runs, what their screenshots of the
# sample game's scenes are compared with at the main window's size (960 x 540
# below the menu strip), and keeps it in FOLDER, which the runs read
# (E2E_REFERENCES in run_game.sh). A run that had to compose a scene itself
# did so while the program went on: on a loaded machine that took longer
# than the scene it was watching for lasts.
#
#   compose_references.sh REFERENCE_FRAME PICTURES_FOLDER FOLDER
set -euo pipefail

reference=$1
pictures=$2
folder=$3
scenes=(first second text language language_cn language_tw story_full story_mid story_next
        story_page{1..7} choice black swapped harbour harbour_page1 ending2_page{2..4}
        ending1_page{1..4} gallery scene_replay endings)
# What is kept follows the tool, the pictures and the language tables' texts:
# made anew when any changed since.
stamp=$(stat -c '%n %s %Y' "$0" "$reference" "$pictures"/* "$pictures"/../language/* | md5sum)
if [[ -f $folder/stamp && $(<"$folder/stamp") == "$stamp" ]]; then
    echo "the scenes kept in $folder are up to date"
    exit 0
fi
rm -rf "$folder"
mkdir -p "$folder"
printf '%s\n' "${scenes[@]}" |
    xargs -P 4 -I{} "$reference" --cache "$folder" "$pictures" {} - 960 540
for scene in "${scenes[@]}"; do
    [[ -f $folder/$scene-960x540.reference ]] || { echo "FAIL: nothing kept for $scene"; exit 1; }
done
echo "$stamp" >"$folder/stamp"
echo "${#scenes[@]} scenes kept in $folder"
