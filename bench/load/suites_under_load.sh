#!/usr/bin/env bash
# The dev and Windows CTest suites, run again and again while busy loops oversubscribe the
# processors they run on: a check that no test's verdict depends on the machine's speed. Not a
# test of the suite: it asserts nothing itself, and its rounds take minutes.
# Usage: [MG_WINEPREFIX=...] bench/load/suites_under_load.sh [--cpus LIST] [--factor N]
#          [--passes N] [--rounds N] [preset...]   (default: dev windows)
#   --cpus LIST  the processors (taskset's list, e.g. 6,7) on which the builds, the suites and the
#                busy loops all run; default: every processor of the machine
#   --factor N   busy loops per processor of LIST (default 3): with the suites' own jobs, the
#                processors are shared N times over and more
#   --passes N   stop once N rounds in a row have passed every preset's suite (default 4)
#   --rounds N   stop after N rounds at most (default 12)
# Each preset is configured and built first (not under load). A round runs each preset's suite
# once, with the jobs that scripts/test.sh gives it. The logs of each round are in
# build/load-check/round-<n>.<preset>.log; the closing lines say which tests failed in which
# round. The exit status is 0 when the last --passes rounds all passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

cpus=""
factor=3
passes=4
rounds=12
presets=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --cpus) cpus=$2; shift 2 ;;
    --factor) factor=$2; shift 2 ;;
    --passes) passes=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    -*) sed -n '5,13p' "$0" >&2; exit 2 ;;
    *) presets+=("$1"); shift ;;
  esac
done
[[ ${#presets[@]} -gt 0 ]] || presets=(dev windows)
[[ -n $cpus ]] || cpus=0-$(($(nproc --all) - 1))
pin=(taskset -c "$cpus")
count=$("${pin[@]}" nproc)
logs=$root/build/load-check
mkdir -p "$logs"

loops=()
wine_up=0
finish() {
  local pid
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null; done
  [[ $wine_up -eq 1 ]] && cmake/wine-server.sh stop
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build on processors $cpus"
  if ! { [[ -f build/$preset/build.ninja ]] || "${pin[@]}" cmake --preset "$preset"; } \
      >"$logs/$preset.build.log" 2>&1 ||
     ! "${pin[@]}" cmake --build --preset "$preset" -j "$count" >>"$logs/$preset.build.log" 2>&1; then
    tail -n 40 "$logs/$preset.build.log"
    echo "=== $preset: BUILD FAILED"
    exit 1
  fi
done

busy=$((factor * count))
for ((i = 0; i < busy; i++)); do
  "${pin[@]}" bash -c 'while :; do :; done' &
  loops+=($!)
done
echo "=== $busy busy loops on processors $cpus ($count of them)"

streak=0
summary=()
for ((round = 1; round <= rounds && streak < passes; round++)); do
  failed=()
  for preset in "${presets[@]}"; do
    jobs=$count
    [[ $preset == windows ]] && jobs=$((2 * count + 1))
    if [[ $preset == windows ]]; then
      cmake/wine-server.sh start && wine_up=1
    fi
    log=$logs/round-$round.$preset.log
    started=$SECONDS
    "${pin[@]}" ctest --preset "$preset" -j "$jobs" >"$log" 2>&1
    status=$?
    if [[ $preset == windows && $wine_up -eq 1 ]]; then
      cmake/wine-server.sh stop
      wine_up=0
    fi
    result=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
    echo "round $round, $preset: ${result:-no summary} ($((SECONDS - started)) s)"
    if [[ $status -ne 0 ]]; then
      failed+=("$preset")
      while read -r line; do
        summary+=("round $round, $preset: $line")
      done < <({
        sed -n 's/^[[:space:]]*[0-9]* - \(.*\)$/\1/p' "$log" | grep -v '(Skipped)$'
        # The test cases within a sharded executable, where its output shows them.
        sed -n 's/^\[  FAILED  \] \([^ ]*\) (\([0-9]* ms\))$/  \1 (\2)/p' "$log"
      })
    fi
  done
  if [[ ${#failed[@]} -eq 0 ]]; then
    streak=$((streak + 1))
  else
    streak=0
  fi
done

echo "=== failures"
printf '%s\n' "${summary[@]}"
echo "=== $((round - 1)) rounds; the last $streak in a row passed every suite (wanted $passes)"
[[ $streak -ge $passes ]]
