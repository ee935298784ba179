#!/usr/bin/env bash
# Times the trivial-test programs of this folder: 1,000 and 10,000 tests on one thread and on four
# workers, the harness beside a bare thread per test (thread_per_test: the least that the harness's
# design can cost), GoogleTest and doctest (both run their tests on one thread); each figure is
# the median of ROUNDS whole runs (wall time, output to the null device).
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

# program NAME COMMAND...: the command's two rows, 1,000 and 10,000 tests (the count is put in
# for {N}); where the command takes {W}, also with four workers (1 when on one thread). "per test"
# is what each of the 9,000 tests more costs: the process's start and end are left out.
program() {
  local name=$1 count one four speedup per_test one_at_1000="" with_count=()
  shift
  for count in 1000 10000; do
    with_count=("${@//'{N}'/$count}")
    one=$(median_ms "${with_count[@]//'{W}'/1}")
    four="" speedup="" per_test=""
    if [[ " $* " == *"{W}"* ]]; then
      four=$(median_ms "${with_count[@]//'{W}'/4}")
      speedup=$(awk -v one="$one" -v four="$four" \
        'BEGIN { printf "%.1fx", (four > 0) ? one / four : 0 }')
      four="$four ms"
    fi
    if [[ -n $one_at_1000 ]]; then
      per_test=$(awk -v a="$one_at_1000" -v b="$one" \
        'BEGIN { printf "%.0f µs", (b - a) * 1000 / 9000 }')
    fi
    one_at_1000=$one
    printf '%-7s %-16s %8s ms %9s %10s %8s\n' "$count" "$name" "$one" "$per_test" "$four" "$speedup"
  done
}

printf '%-7s %-16s %11s %9s %10s %8s\n' tests program "one thread" "per test" "4 workers" speed-up
program harness "$dir/harness_trivial_tests" {N} --test-threads {W}
program thread-per-test "$dir/thread_per_test" {N} {W}
[[ -x $dir/gtest_trivial_tests ]] && program GoogleTest "$dir/gtest_trivial_tests" {N}
[[ -x $dir/doctest_trivial_tests ]] && program doctest "$dir/doctest_trivial_tests" {N}
exit 0
