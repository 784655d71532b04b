#!/usr/bin/env bash
# Checks the includes of every source file of the project against two rules and
# prints each break as file:line: reason. Exit status 1 when there is one.
#  1. An engine folder includes headers of its own folder and of the folders
#     below it only (the order is the table below).
#  2. Outside platform/, nothing includes the headers of the system libraries
#     that platform/ wraps (SDL, FreeType, fontconfig, iconv, FFmpeg, Dear ImGui)
#     or of POSIX.
# Usage: check_layers.sh [source-dir [build-dir-to-skip]]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
skip=${2:+$(cd "$2" && pwd)}
cd "$root"

# The engine's folders, bottom to top. A file belongs to the longest folder its
# path starts with; a new folder goes in at its place. script/lib (the script
# libraries) is a library apart from script/ (the machine) and sits above it;
# app/main is the program, above everything.
layers=(platform resources core render media script script/lib app ui screens app/main)

# Headers only platform/ may include: extended regular expressions matched
# against the whole name between the brackets or quotes.
platform_only=(
  'SDL[^/]*\.h' 'SDL2/.*'                                       # SDL
  'ft2build\.h' 'freetype/.*' 'fontconfig/.*'                   # fonts
  'iconv\.h'                                                    # code pages
  'lib(avformat|avcodec|avutil|avfilter|avdevice|swscale|swresample)/.*' # FFmpeg
  'imgui[^/]*\.h'                                               # Dear ImGui
  'unistd\.h' 'pthread\.h' 'sys/.*' 'fcntl\.h' 'dlfcn\.h' 'dirent\.h' 'poll\.h'
  'sched\.h' 'semaphore\.h' 'spawn\.h' 'termios\.h' 'pwd\.h' 'grp\.h' 'libgen\.h'
  'glob\.h' 'fnmatch\.h' 'langinfo\.h' 'netdb\.h' '(netinet|arpa)/.*' # POSIX
)

# Files outside platform/ allowed one of those headers, with the pattern they
# may use: the blend benchmark measures the engine's blend against SDL's, the
# font benchmark its text drawing against FreeType's glyph call.
declare -A allowed=([bench/bench_blend.cpp]='SDL2?/.*|SDL[^/]*\.h'
                    [bench/bench_font.cpp]='ft2build\.h|fontconfig/.*')

forbidden="^($(IFS='|'; echo "${platform_only[*]}"))$"
layer_of() { # sets $layer to the index of the longest folder of the table that $1 is in
  local len=0 i
  layer=-1
  for i in "${!layers[@]}"; do
    if [[ $1 == "${layers[i]}"/* && ${#layers[i]} -gt $len ]]; then
      layer=$i len=${#layers[i]}
    fi
  done
}

mapfile -t files < <(find . \( -path ./.git -o -path './build*' ${skip:+-o -path "$skip"} \) -prune \
  -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' \
  -o -name '*.inc' \) -print | sed 's|^\./||' | sort)

status=0
while IFS= read -r match; do
  file=${match%%:*} rest=${match#*:}
  line=${rest%%:*} text=${rest#*:}
  [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
  header=${BASH_REMATCH[2]}
  # A quoted name found beside the file is that file ("lib/func.h" from script/).
  if [[ ${BASH_REMATCH[1]} == '"' && $file == */* && -f ${file%/*}/$header ]]; then
    header=$(realpath -m --relative-to=. "${file%/*}/$header")
  fi
  if [[ $file != platform/* && $header =~ $forbidden ]]; then
    if [[ -z ${allowed[$file]:-} || ! $header =~ ^(${allowed[$file]})$ ]]; then
      echo "$file:$line: includes <$header>, which only platform/ may use"
      status=1
    fi
  fi
  layer_of "$file"
  own=$layer
  ((own >= 0)) || continue
  layer_of "$header"
  used=$layer
  if ((used > own)); then
    echo "$file:$line: ${layers[own]}/ includes $header from ${layers[used]}/, which is above it" \
      "(order, bottom to top: ${layers[*]})"
    status=1
  fi
done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "${files[@]}" /dev/null || true)
exit $status
