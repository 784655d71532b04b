#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each over its corpus.
#
#   bash scripts/fuzz.sh [-t SECONDS] [-j TARGETS_AT_ONCE] [TARGET...]
#
# -t: run time of each target (default 60); -j: targets run at the same time
# (default 2); no TARGET: every target. The corpus of target NAME grows in
# build-fuzz/corpus/NAME (kept between runs), its seeds are written by our own
# writers to build-fuzz/seeds/NAME, its log goes to build-fuzz/logs/NAME.log
# and any input that fails it to build-fuzz/artifacts/NAME-*. A run fails on a
# crash, a leak, a timeout (25 s an input), more than 2 GB of memory or one
# allocation of more than 1 GB. Prints the executions of every target.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
parallel=2
while getopts "t:j:" opt; do
  case "$opt" in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) echo "usage: $0 [-t SECONDS] [-j TARGETS_AT_ONCE] [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

bash scripts/install-deps.sh

build=build-fuzz
# Absolute paths: some targets work in a folder of their own.
root=$PWD/$build
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# Debug information: the line tables that a report's stack needs, no more.
CC=clang CXX=clang++ cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DSANITIZE=address -DTAV_FUZZ=ON -DTAV_TESTS=OFF -DTAV_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$build"/tests/fuzz/fuzz_*; do
    name=${f##*/fuzz_}
    [ "$name" = seeds ] || targets+=("$name")
  done
fi

rm -rf "$build/seeds"
"$build/tests/fuzz/fuzz_seeds" "$build/seeds"
mkdir -p "$build/logs" "$build/artifacts"

export TAVROSEL_HEADLESS=1
# The sanitizer's allocator keeps the pages it has freed instead of handing
# them back to the system every few seconds: a target that makes and frees
# the same few hundred kilobytes for every input would otherwise fault them
# in again each time (a sixth of the movie target's time). No check changes.
export ASAN_OPTIONS=abort_on_error=1:allocator_release_to_os_interval_ms=-1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Runs one target; its exit code is libFuzzer's.
run() {
  local name=$1
  mkdir -p "$root/corpus/$name"
  "$root/tests/fuzz/fuzz_$name" "$root/corpus/$name" "$root/seeds/$name" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=25 \
    -print_final_stats=1 -artifact_prefix="$root/artifacts/$name-" \
    >"$build/logs/$name.log" 2>&1
}

declare -A pids
failed=()
for name in "${targets[@]}"; do
  if [ ! -x "$build/tests/fuzz/fuzz_$name" ]; then
    echo "fuzz: no target $name" >&2
    exit 2
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run "$name" &
  pids[$name]=$!
done
for name in "${targets[@]}"; do
  if ! wait "${pids[$name]}"; then failed+=("$name"); fi
done

printf '%-10s %12s  %s\n' target executions result
for name in "${targets[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$name.log" | tail -1)
  result=ok
  [[ " ${failed[*]} " == *" $name "* ]] && result="FAILED (see $build/logs/$name.log)"
  printf '%-10s %12s  %s\n' "$name" "${runs:-?}" "$result"
done
# The end of a failing target's log says what failed (the log itself stays
# in the build folder, which a CI run does not keep).
for name in "${failed[@]}"; do
  echo "---- end of $build/logs/$name.log"
  grep -v '^#[0-9]' "$build/logs/$name.log" | tail -60
done
[ ${#failed[@]} -eq 0 ]
