#!/usr/bin/env bash
# Installs what is missing, runs the threaded tests under ThreadSanitizer, then
# builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test, then runs every fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
export TAVROSEL_HEADLESS=1

# Threaded tests (names containing "Threaded") under ThreadSanitizer.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp
cmake -S . -B build-tsan "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=thread -DTAV_BENCH=OFF
cmake --build build-tsan -j "$jobs"
# grep reads the whole listing: with -q it would stop early and, under pipefail, the
# listing's broken pipe would skip the threaded tests.
if ctest --test-dir build-tsan -N -R Threaded | grep 'Test *#' >/dev/null; then
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 300 -R Threaded
fi

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-asan "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=address -DTAV_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300

# A short fuzzing pass: every fuzz target over its corpus for a few seconds,
# two at a time (scripts/fuzz.sh runs them for longer).
bash scripts/fuzz.sh -t 8 -j 2
