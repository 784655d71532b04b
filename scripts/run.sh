#!/usr/bin/env bash
# Builds the engine (release) and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${generator[@]}" -DTAV_TESTS=OFF -DTAV_BENCH=OFF
cmake --build build -j "$(nproc)" --target tavrosel_re
exec ./build/tavrosel_re "$@"
