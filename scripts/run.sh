#!/usr/bin/env bash
# Builds the engine and the sample game (release) and starts the game in the
# sample game's folder. Arguments go to the program ("rotate").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${generator[@]}" -DTAV_TESTS=OFF -DTAV_BENCH=OFF
cmake --build build -j "$(nproc)" --target sample_game
cd build/sample-game
exec ./tavrosel_re "$@"
