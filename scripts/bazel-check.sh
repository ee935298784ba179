#!/usr/bin/env bash
# The review program under Bazel, with the checks of the test protocol that Bazel itself does not
# make: each shard's JUnit file is ours and holds its share of the test cases, each shard created
# its status file, none left the premature-exit file; --test_filter selects through
# TESTBRIDGE_TEST_ONLY; a build against a failing tool fails with the tool's transcript in its log.
# Offline: the external repositories are the stand-ins of bazel/offline/. The output root is
# build/bazel-root; its server is shut down at the end, also on failure.
# Usage: scripts/bazel-check.sh [--background]   (ends with "total: N passed, M failed"; N and M
# count the test cases of the JUnit files and the checks of this script)
#   --background: the Bazel server at the lowest priority too, as the script itself is when run
#   under nice. The server runs in a session of its own, and where the kernel groups processes by
#   session (autogroup), a session shares the processors by the nice value of its group.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/ensure-packages.sh bazel || exit 1

output_root="$root/build/bazel-root"
startup=(--output_user_root="$output_root")
offline=(
  --override_repository=remote_coverage_tools="$root/bazel/offline/remote_coverage_tools"
  --override_repository=rules_cc="$root/bazel/offline/rules_cc"
  --override_repository=rules_java=/usr/share/bazel/rules/java
)
# Two jobs on a shared machine; every test runs again, so the protocol is exercised every time.
common=("${offline[@]}" --jobs=2 --nocache_test_results)

bazel_shutdown() {
  echo "=== bazel: shutdown of the server of $output_root"
  bazel "${startup[@]}" shutdown
}
trap bazel_shutdown EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

checks_passed=0
checks_failed=0
cases_passed=0
cases_failed=0
# check <description> <command...>: one check of the phase, counted and shown.
check() {
  local description=$1
  shift
  if "$@"; then
    echo "ok: $description"
    checks_passed=$((checks_passed + 1))
  else
    echo "FAILED: $description"
    checks_failed=$((checks_failed + 1))
  fi
}

# junit_counts <file>: adds the file's test cases to the counts, when it is ours.
junit_counts() {
  local head tests failures errors
  head=$(grep -m 1 '<testsuites ' "$1") || return 0
  [[ $head =~ \ tests=\"([0-9]+)\" ]] && tests=${BASH_REMATCH[1]} || return 0
  [[ $head =~ \ failures=\"([0-9]+)\" ]] && failures=${BASH_REMATCH[1]} || failures=0
  [[ $head =~ \ errors=\"([0-9]+)\" ]] && errors=${BASH_REMATCH[1]} || errors=0
  cases_passed=$((cases_passed + tests - failures - errors))
  cases_failed=$((cases_failed + failures + errors))
}

# The review program's own JUnit file (Bazel writes one of its own for a test that writes none).
is_our_junit() { grep -q '^<testsuites name="review" ' "$1" 2>/dev/null; }
case_names() { sed -n 's/^ *<testcase name="\([^"]*\)".*/\1/p' "$@" | sort; }
count_of() { grep -c . <<<"$1"; }

if [[ ${1:-} == --background ]]; then
  server_pid=$(bazel "${startup[@]}" info "${offline[@]}" server_pid 2>/dev/null)
  if [[ $server_pid =~ ^[0-9]+$ && -w /proc/$server_pid/autogroup ]]; then
    echo 19 >"/proc/$server_pid/autogroup" && echo "=== bazel: the server's session at nice 19"
  fi
fi

t0=$SECONDS
echo "=== bazel: build"
if ! bazel "${startup[@]}" build "${common[@]}" //... //tests/e2e:review_against_failing_tool; then
  echo "build-seconds: $((SECONDS - t0))"
  echo "=== bazel: BUILD FAILED"
  echo "total: 0 passed, 1 failed"
  exit 1
fi
echo "build-seconds: $((SECONDS - t0))"
tests_started=$SECONDS

review_logs=bazel-testlogs/tests/review/review
shards=("$review_logs/shard_1_of_2" "$review_logs/shard_2_of_2")
# What the program says it holds, from its runfiles as Bazel lays them out.
expected=$(RUNFILES_DIR="$root/bazel-bin/tests/review/review.runfiles" TEST_WORKSPACE=mossgate_review \
  bazel-bin/tests/review/review --list | sed -n 's/: test$//p' | sort)
json_case=$(grep json <<<"$expected")

echo "=== bazel: test //... (the review program in 2 shards)"
bazel "${startup[@]}" test "${common[@]}" //...
check "bazel test //... passes" test $? -eq 0
for report in bazel-testlogs/tests/review/runfiles_path_test/test.xml "${shards[@]/%//test.xml}"; do
  junit_counts "$report"
done
check "the program holds two test cases" test "$(count_of "$expected")" -eq 2
for shard in "${shards[@]}"; do
  check "$shard/test.xml is the program's JUnit file" is_our_junit "$shard/test.xml"
  check "$shard/test.xml holds one test case" test "$(case_names "$shard/test.xml" | grep -c .)" -eq 1
  check "$shard/test.shard exists" test -f "$shard/test.shard"
done
check "the shards together ran each test case once" \
  test "$(case_names "${shards[@]/%//test.xml}")" == "$expected"
check "no test.exited_prematurely is left" \
  test -z "$(find -L bazel-testlogs/ -name test.exited_prematurely)"

echo "=== bazel: test --test_filter=json"
bazel "${startup[@]}" test "${common[@]}" --test_filter=json //tests/review:review
check "bazel test --test_filter=json passes" test $? -eq 0
for shard in "${shards[@]}"; do junit_counts "$shard/test.xml"; done
check "only the JSON report test ran" test "$(case_names "${shards[@]/%//test.xml}")" == "$json_case"

echo "=== bazel: test against a failing tool (fails on purpose)"
failing_log=bazel-testlogs/tests/e2e/review_against_failing_tool/test.log
bazel "${startup[@]}" test "${common[@]}" --test_output=summary //tests/e2e:review_against_failing_tool
# 3: the build passed and a test failed.
check "bazel test against the failing tool fails its tests" test $? -eq 3
check "its test.log holds the tool's transcript" \
  grep -q -- '^--- tool transcript ---$' "$failing_log"
check "the transcript names the fake tool in the runfiles" \
  grep -q '^command line: /.*/review_against_failing_tool\.runfiles/mossgate_review/tests/e2e/fake_mossgate review' \
  "$failing_log"
check "the transcript shows the tool's exit code" grep -q '^exit code: 3$' "$failing_log"

echo "test-seconds: $((SECONDS - tests_started))"
echo "bazel-check: $cases_passed test cases passed, $cases_failed failed; $checks_passed checks passed, $checks_failed failed"
echo "total: $((cases_passed + checks_passed)) passed, $((cases_failed + checks_failed)) failed"
[[ $checks_failed -eq 0 && $cases_failed -eq 0 ]]
