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

# How long each step took, printed at the end.
timings=()
step_start=$SECONDS
step_done() {
  timings+=("$(printf '%-24s %5d s' "$1" $((SECONDS - step_start)))")
  step_start=$SECONDS
}
trap 'printf "%s\n" "${timings[@]}"' EXIT

# Threaded tests (names containing "Threaded") under ThreadSanitizer: only
# the test files that hold them are built, with the libraries they need.
# Their debug information is the line tables alone (what a report's stack
# needs), which builds faster than the full one.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp
cmake -S . -B build-tsan "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=thread \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DTAV_BENCH=OFF -DTAV_THREADED_TESTS_ONLY=ON
cmake --build build-tsan -j "$jobs" --target threaded_tests
step_done "build (TSan)"
# grep reads the whole listing: with -q it would stop early and, under pipefail, the
# listing's broken pipe would skip the threaded tests.
if ctest --test-dir build-tsan -N -R Threaded | grep 'Test *#' >/dev/null; then
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 300 -R Threaded
fi
step_done "threaded tests (TSan)"

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-asan "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=address -DTAV_BENCH=OFF
cmake --build build-asan -j "$jobs"
step_done "build (ASan)"
# The end-to-end runs spend most of their time waiting for the program on
# its own display: they start first (their cost) and two more run beside
# the unit tests.
ctest --test-dir build-asan --output-on-failure -j $((jobs + 2)) --timeout 300
step_done "tests (ASan)"

# A short fuzzing pass: every fuzz target over its corpus for a few seconds,
# two at a time (scripts/fuzz.sh runs them for longer).
bash scripts/fuzz.sh -t 8 -j 2
step_done "fuzz (build and run)"
