#!/usr/bin/env bash
# Times the trivial-test programs of this folder: 1,000 and 10,000 tests, on one thread and on the
# default workers, the harness beside GoogleTest; each figure is the median of ROUNDS whole runs
# (wall time, output to the null device).
# Usage: bench/harness_speed/time_trivial_tests.sh [BUILD_DIR] [ROUNDS]
#   BUILD_DIR  a release build tree (default build/release); ROUNDS default 7
set -euo pipefail
build=${1:-build/release}
rounds=${2:-7}
dir=$build/bench/harness_speed

median_ms() {
  local times=() start end
  for ((round = 0; round < rounds; ++round)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$((rounds / 2 + 1))p"
}

printf '%-8s %-10s %14s %14s\n' tests program "one thread" "default"
for count in 1000 10000; do
  printf '%-8s %-10s %11s ms %11s ms\n' "$count" harness \
    "$(median_ms "$dir/harness_trivial_tests" "$count" --test-threads 1)" \
    "$(median_ms "$dir/harness_trivial_tests" "$count")"
  if [[ -x $dir/gtest_trivial_tests ]]; then
    printf '%-8s %-10s %11s ms %11s\n' "$count" GoogleTest \
      "$(median_ms "$dir/gtest_trivial_tests" "$count")" "(one thread)"
  fi
done
