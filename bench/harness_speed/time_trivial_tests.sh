#!/usr/bin/env bash
# Times the trivial-test programs of this folder: 1,000 and 10,000 tests on one thread and on four
# workers, the harness beside a bare thread per test (thread_per_test: the least that the harness's
# design can cost), GoogleTest and doctest (both run their tests on one thread); each figure is
# the median of ROUNDS whole runs (wall time, output to the null device). Then the harness's cost
# per test against the bare thread's, from rounds that run the two in turn, so that whatever else
# loads the machine weighs on both alike: the ratio that docs/harness-speed.md holds to 1.1x.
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

# interleaved WORKERS: the per-test cost of the harness and of a bare thread per test, each round
# running harness and bare thread, 1,000 and 10,000 tests, in turn; medians of ROUNDS rounds, of
# the wall time and of the processor time (user and system, all threads), which a loaded machine
# inflates less.
interleaved() {
  local workers=$1 round name count measured TIMEFORMAT='%R %U %S'
  local -A wall=() cpu=()
  for ((round = 0; round < rounds; ++round)); do
    for count in 1000 10000; do
      for name in harness bare; do
        if [[ $name == harness ]]; then
          measured=$({ time "$dir/harness_trivial_tests" "$count" --test-threads "$workers" \
            >/dev/null 2>&1; } 2>&1)
        else
          measured=$({ time "$dir/thread_per_test" "$count" "$workers" >/dev/null 2>&1; } 2>&1)
        fi
        read -r real user system <<<"$measured"
        wall[$name.$count]+="$real "
        cpu[$name.$count]+="$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') "
      done
    done
  done
  median_of() { printf '%s\n' $1 | sort -g | sed -n "$((rounds / 2 + 1))p"; }
  local kind line
  for kind in wall cpu; do
    local -n times=$kind
    line=$(printf '%s ' "$(median_of "${times[harness.1000]}")" "$(median_of "${times[harness.10000]}")" \
      "$(median_of "${times[bare.1000]}")" "$(median_of "${times[bare.10000]}")")
    awk -v w="$workers" -v k="$kind" -v t="$line" 'BEGIN {
      split(t, m, " "); h = (m[2] - m[1]) * 1e6 / 9000; b = (m[4] - m[3]) * 1e6 / 9000
      printf "%-8s %-10s %9.1f µs %14.1f µs %8.2fx\n", w, k, h, b, (b > 0) ? h / b : 0 }'
  done
}

printf '%-7s %-16s %11s %9s %10s %8s\n' tests program "one thread" "per test" "4 workers" speed-up
program harness "$dir/harness_trivial_tests" {N} --test-threads {W}
program thread-per-test "$dir/thread_per_test" {N} {W}
[[ -x $dir/gtest_trivial_tests ]] && program GoogleTest "$dir/gtest_trivial_tests" {N}
[[ -x $dir/doctest_trivial_tests ]] && program doctest "$dir/doctest_trivial_tests" {N}

printf '\nthe harness against a bare thread per test, per test, the two run in turn:\n'
printf '%-8s %-10s %12s %17s %9s\n' workers time harness "thread per test" ratio
interleaved 1
interleaved 4
exit 0
