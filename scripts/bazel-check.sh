#!/usr/bin/env bash
# The review program under Bazel, with the checks of the test protocol that Bazel itself does not
# make: each shard's JUnit file is ours and holds its share of the test cases, each shard created
# its status file, none left the premature-exit file; --test_filter selects through
# TESTBRIDGE_TEST_ONLY; a build against a failing tool fails with the tool's transcript in its log.
# Then what a user of the repository does: a project of its own (docs/bazel.md's recipe, made in
# build/bazel-user/) tests on the harness and the JSON reader, built as one unit each, and a
# `bazel test //...` with an output root of its own works after this script's runs, which leave
# no convenience link in the source tree (--symlink_prefix into build/). Last, a cache shared
# between machines: an nginx of this script's own on 127.0.0.1 is Bazel's HTTP remote cache; a
# fresh output root uploads the review test's result, a second fresh one takes it from the cache
# in a scratch copy of the tree, and after a change to the stand-in tool there the test runs
# again, on the same server.
# Offline: the external repositories are the stand-ins of bazel/offline/. The output root is
# build/bazel-root; its server and the nginx are stopped at the end, also on failure.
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
# Bazel's runs here are short, and most of the processor time of a short run is the JVM's
# optimizing compiler: its first tier alone, and the serial collector, halve it.
jvm=(--host_jvm_args=-XX:TieredStopAtLevel=1 --host_jvm_args=-XX:+UseSerialGC)
startup=(--output_user_root="$output_root" "${jvm[@]}")
# The convenience links go below build/, which .bazelignore skips: in the source tree they would
# point into this output root, and every other output root's //... would load packages through
# them.
links=build/bazel-links
offline=(
  --override_repository=remote_coverage_tools="$root/bazel/offline/remote_coverage_tools"
  --override_repository=rules_cc="$root/bazel/offline/rules_cc"
  --override_repository=rules_java=/usr/share/bazel/rules/java
)
# Two jobs on a shared machine; every test runs again, so the protocol is exercised every time.
common=("${offline[@]}" --jobs=2 --nocache_test_results --symlink_prefix="$links/"
  --experimental_no_product_name_out_symlink)

cache_dir="$root/build/bazel-cache"
nginx_pid=""
server_cpu=""
ticks=$(getconf CLK_TCK)
# The processor time of a process and of the children it waited for, in clock ticks.
cpu_ticks() {
  local fields
  read -r -a fields <<<"$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null)" || return 1
  echo $((fields[11] + fields[12] + fields[13] + fields[14]))
}
# The second machine's server (see below), stopped once its runs are done, or here.
machine_b_up=0
stop_machine_b() {
  [[ $machine_b_up -eq 1 ]] || return 0
  machine_b_up=0
  local pid
  pid=$(cd "$copy" && bazel "${machine_b_startup[@]}" info server_pid 2>/dev/null)
  [[ $pid =~ ^[0-9]+$ ]] && machine_b_cpu=$(cpu_ticks "$pid")
  (cd "$copy" && bazel "${machine_b_startup[@]}" shutdown)
}
machine_b_cpu=0
finish() {
  stop_machine_b
  if [[ -n $nginx_pid ]]; then
    echo "=== bazel: stop of the cache server (nginx $nginx_pid)"
    kill -TERM "$nginx_pid" 2>/dev/null
    wait "$nginx_pid" 2>/dev/null
    nginx_pid=""
  fi
  local pid
  pid=$(bazel "${startup[@]}" info server_pid 2>/dev/null)
  [[ $pid =~ ^[0-9]+$ ]] && server_cpu=$(cpu_ticks "$pid")
  echo "=== bazel: shutdown of the server of $output_root"
  bazel "${startup[@]}" shutdown
  # Every run of Bazel but the server's were children of this script, and their compile steps
  # theirs.
  local own
  own=$(cpu_ticks $$)
  [[ -n $server_cpu ]] &&
    echo "=== bazel: processor time $(((server_cpu + machine_b_cpu + own) / ticks)) s: the server of $output_root $((server_cpu / ticks)) s, that of the second machine $((machine_b_cpu / ticks)) s, the runs in --batch and this script $((own / ticks)) s"
}
trap finish EXIT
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

# The cache server: nginx with WebDAV PUT, on 127.0.0.1 and a port that no one holds, with its
# configuration, logs, temporary files and storage below build/bazel-cache/nginx. The storage
# stays from run to run, as a team's cache does, so that the fresh output roots below download
# what an earlier run compiled. Started as root, nginx runs its workers as another user, who
# could not write the storage: they run as the user that starts it.
nginx_dir=$cache_dir/nginx
mkdir -p "$nginx_dir/store" "$nginx_dir/temp"
start_nginx() {
  local port=$1 user_line=""
  [[ $(id -u) -eq 0 ]] && user_line="user root;"
  cat >"$nginx_dir/nginx.conf" <<CONF
daemon off;
$user_line
worker_processes 1;
pid $nginx_dir/nginx.pid;
error_log $nginx_dir/error.log;
events { worker_connections 64; }
http {
  access_log $nginx_dir/access.log;
  client_body_temp_path $nginx_dir/temp/body;
  proxy_temp_path $nginx_dir/temp/proxy;
  fastcgi_temp_path $nginx_dir/temp/fastcgi;
  uwsgi_temp_path $nginx_dir/temp/uwsgi;
  scgi_temp_path $nginx_dir/temp/scgi;
  server {
    listen 127.0.0.1:$port;
    root $nginx_dir/store;
    client_max_body_size 0;
    location / {
      dav_methods PUT;
      create_full_put_path on;
    }
  }
}
CONF
  : >"$nginx_dir/error.log"
  nginx -p "$nginx_dir/" -c "$nginx_dir/nginx.conf" -e "$nginx_dir/error.log" &
  nginx_pid=$!
  local tries
  for tries in {1..50}; do
    kill -0 "$nginx_pid" 2>/dev/null || break
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  kill -TERM "$nginx_pid" 2>/dev/null
  wait "$nginx_pid" 2>/dev/null
  nginx_pid=""
  return 1
}
cache_port=""
for attempt in {1..10}; do
  port=$((20000 + RANDOM % 40000))
  if start_nginx "$port"; then
    cache_port=$port
    break
  fi
  grep -q 'Address already in use' "$nginx_dir/error.log" || break
done
if [[ -z $cache_port ]]; then
  echo "=== bazel: the cache server did not start:"
  cat "$nginx_dir/error.log"
  echo "total: 0 passed, 1 failed"
  exit 1
fi
cache_url=http://127.0.0.1:$cache_port
echo "=== bazel: the cache server (nginx $nginx_pid) listens on 127.0.0.1, its port a free one"
common+=(--remote_cache="$cache_url")

t0=$SECONDS
echo "=== bazel: build"
if ! bazel "${startup[@]}" build "${common[@]}" //... //tests/e2e:review_against_failing_tool \
  //harness/test:junit_check; then
  echo "build-seconds: $((SECONDS - t0))"
  echo "=== bazel: BUILD FAILED"
  echo "total: 0 passed, 1 failed"
  exit 1
fi
echo "build-seconds: $((SECONDS - t0))"
tests_started=$SECONDS

review_logs=$links/testlogs/tests/review/review
shards=("$review_logs/shard_1_of_2" "$review_logs/shard_2_of_2")
# What the program says it holds, from its runfiles as Bazel lays them out.
review_program=$links/bin/tests/review/review
expected=$(RUNFILES_DIR="$review_program.runfiles" TEST_WORKSPACE=mossgate_review \
  "$review_program" --list | sed -n 's/: test$//p' | sort)
json_case=$(grep json <<<"$expected")

echo "=== bazel: test //... (the review program in 2 shards)"
bazel "${startup[@]}" test "${common[@]}" //...
check "bazel test //... passes" test $? -eq 0
for report in "$links/testlogs/tests/review/runfiles_path_test/test.xml" "${shards[@]/%//test.xml}"; do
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
  test -z "$(find -L "$links/testlogs/" -name test.exited_prematurely)"

echo "=== bazel: test --test_filter=json"
bazel "${startup[@]}" test "${common[@]}" --test_filter=json //tests/review:review
check "bazel test --test_filter=json passes" test $? -eq 0
for shard in "${shards[@]}"; do junit_counts "$shard/test.xml"; done
check "only the JSON report test ran" test "$(case_names "${shards[@]/%//test.xml}")" == "$json_case"

echo "=== bazel: test against a failing tool (fails on purpose)"
failing_log=$links/testlogs/tests/e2e/review_against_failing_tool/test.log
bazel "${startup[@]}" test "${common[@]}" --test_output=summary //tests/e2e:review_against_failing_tool
# 3: the build passed and a test failed.
check "bazel test against the failing tool fails its tests" test $? -eq 3
check "its test.log holds the tool's transcript" \
  grep -q -- '^--- tool transcript ---$' "$failing_log"
check "the transcript names the fake tool in the runfiles" \
  grep -q '^command line: /.*/review_against_failing_tool\.runfiles/mossgate_review/tests/e2e/fake_mossgate review' \
  "$failing_log"
check "the transcript shows the tool's exit code" grep -q '^exit code: 3$' "$failing_log"

echo "=== bazel: the program outside Bazel"
outside=(env -u RUNFILES_DIR -u RUNFILES_MANIFEST_FILE -u TEST_SRCDIR TMPDIR="$cache_dir/tmp")
mkdir -p "$cache_dir/tmp"
help_text=$("${outside[@]}" "$review_program" --help)
check "--help works with no runfiles" test $? -eq 0
check "--help says why there is no tool" \
  grep -q '^  (not found: find the tool under test: none of RUNFILES_DIR' <<<"$help_text"
check "--list works with no runfiles" test "$("${outside[@]}" "$review_program" --list |
  sed -n 's/: test$//p' | sort)" == "$expected"
outside_run=$("${outside[@]}" "$review_program" --exact review_prints_prompt_and_exits_zero 2>&1)
check "a test case with no runfiles fails" test $? -ne 0
check "its failure says to run the program with bazel test" \
  grep -q '^find the tool under test: none of .* run the program with `bazel test`' <<<"$outside_run"
"${outside[@]}" RUNFILES_MANIFEST_FILE="$review_program.runfiles_manifest" \
  TEST_WORKSPACE=mossgate_review "$review_program" --exact review_prints_prompt_and_exits_zero
check "the manifest alone finds the tool" test $? -eq 0
"${outside[@]}" RUNFILES_DIR="$cache_dir/tmp" TEST_SRCDIR="$review_program.runfiles" \
  TEST_WORKSPACE=mossgate_review "$review_program" --exact review_prints_prompt_and_exits_zero
check "a RUNFILES_DIR without the tool falls back to TEST_SRCDIR" test $? -eq 0

# The runs below each use an output root once: in --batch, as a child of this script, with no
# server left behind. They share the main root's install base, which they would otherwise
# unpack each.
install_base=$(bazel "${startup[@]}" info "${offline[@]}" install_base)
fresh_root() {
  [[ -d $1 ]] && chmod -R u+w "$1" && rm -rf "$1"
  mkdir -p "$1"
}
batch() {
  local user_root=$1 before status self=$BASHPID
  shift
  before=$(cpu_ticks "$self")
  bazel --batch --output_user_root="$user_root" --install_base="$install_base" "${jvm[@]}" "$@"
  status=$?
  echo "processor time of that run: $((($(cpu_ticks "$self") - before) / ticks)) s" >&2
  return "$status"
}

echo "=== bazel: a project of its own on the harness (docs/bazel.md), built as one unit each"
# doc_file NAME: the block of docs/bazel.md shown as the file NAME, its placeholder for the
# repository's path replaced.
doc_file() {
  awk -v label="\`$1\`:" '
    $0 == label { found = 1; next }
    found == 1 && /^```/ { found = 2; next }
    found == 2 && /^```$/ { exit }
    found == 2 { print }
  ' docs/bazel.md | sed "s|/path/to/mossgate-review|$root|g"
}
user_project=$root/build/bazel-user/my-project
mkdir -p "$user_project"
for name in WORKSPACE .bazelrc BUILD.bazel passing_test.cpp failing_test.cpp; do
  doc_file "$name" >"$user_project/$name.new"
  if [[ -s $user_project/$name.new ]]; then
    mv "$user_project/$name.new" "$user_project/$name"
  else
    echo "docs/bazel.md shows no \`$name\`:"
    rm -f "$user_project/$name.new"
  fi
done
touch "$cache_dir/user-project.stamp"
(cd "$user_project" && batch "$output_root" test --jobs=2 --nocache_test_results //...)
check "bazel test //... in the project fails its failing test only" test $? -eq 3
user_logs=$user_project/bazel-testlogs
junit_check=$links/bin/harness/test/junit_check
# The passing test counts among the test cases; the failing one, which fails on purpose, among
# the checks.
junit_counts "$user_logs/passing_test/test.xml"
for test in passing_test failing_test; do
  check "$test/test.xml is this run's" test "$user_logs/$test/test.xml" -nt "$cache_dir/user-project.stamp"
  check "$test/test.xml is the harness's JUnit file" \
    grep -q "^<testsuites name=\"$test\" tests=\"1\" " "$user_logs/$test/test.xml"
  check "$test/test.xml keeps the CI schema's rules" "$junit_check" --schema "$user_logs/$test/test.xml"
done
check "passing_test/test.xml holds a passed test case" \
  grep -q '^<testsuites name="passing_test" tests="1" failures="0" errors="0"' "$user_logs/passing_test/test.xml"
check "failing_test/test.xml holds its failure" \
  grep -q '<failure message="two and two' "$user_logs/failing_test/test.xml"
unity_source=$user_project/bazel-bin/external/mossgate_review/harness/harness_unity.cpp
check "the harness compiled as one unit, its files named from its repository's root" \
  grep -q '^#include "harness/src/[a-z_]*/[a-z_]*\.cpp"$' "$unity_source"

echo "=== bazel: a cache shared between machines"
# Two fresh output roots stand for two CI machines. The review test's key is this run's own
# (--test_env), so that the first machine runs it and uploads its result, whatever an earlier
# run left in the cache; everything the build compiles comes from the cache.
run_key=(--test_env=MG_CACHE_CHECK_RUN="$$-$(date +%s%N)")
cached=("${offline[@]}" --jobs=2 --symlink_prefix=/ --remote_cache="$cache_url" "${run_key[@]}")
machine_a=$cache_dir/machine-a
machine_b=$cache_dir/machine-b
fresh_root "$machine_a"
fresh_root "$machine_b"
puts_before=$(grep -c '"PUT /ac/' "$nginx_dir/access.log")
batch "$machine_a" test "${cached[@]}" //... 2>&1 | tee "$cache_dir/machine-a.log"
check "a user's bazel test //... with an output root of its own passes" test "${PIPESTATUS[0]}" -eq 0
check "no convenience link is left in the source tree" \
  test -z "$(find "$root" -maxdepth 1 -name 'bazel-*')"
check "the first machine ran the review test" \
  grep -Eq '^//tests/review:review +PASSED' "$cache_dir/machine-a.log"
check "the first machine uploaded results" \
  test "$(grep -c '"PUT /ac/[0-9a-f]* HTTP/1.1" 20[0-9]' "$nginx_dir/access.log")" -gt "$puts_before"
# The second machine works in a scratch copy of the tree (this one's sources, at another path, as
# another machine's checkout is), first as it is, then with the stand-in tool changed: the review
# test depends on the tool, so its result in the cache no longer fits. Both of its runs are in the
# one workspace, so one server serves them, and the second loads and analyses only what changed.
copy=$cache_dir/tree
[[ -d $copy ]] && rm -rf "$copy"
mkdir -p "$copy"
tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
machine_b_startup=(--output_user_root="$machine_b" --install_base="$install_base" "${jvm[@]}")
machine_b_up=1
if [[ ${1:-} == --background ]]; then
  pid=$(cd "$copy" && bazel "${machine_b_startup[@]}" info "${offline[@]}" server_pid 2>/dev/null)
  [[ $pid =~ ^[0-9]+$ && -w /proc/$pid/autogroup ]] && echo 19 >"/proc/$pid/autogroup"
fi
(cd "$copy" && bazel "${machine_b_startup[@]}" test "${cached[@]}" //tests/review:review) 2>&1 |
  tee "$cache_dir/machine-b.log"
check "the second machine passes" test "${PIPESTATUS[0]}" -eq 0
check "the second machine took the review test's result from the cache" \
  grep -Eq '^//tests/review:review +\(cached\) PASSED' "$cache_dir/machine-b.log"
check "no test action ran on the second machine" \
  grep -q '^Executed 0 out of 1 test: 1 test passes\.$' "$cache_dir/machine-b.log"
# Bazel's count of processes by how they ran: "N processes: N remote cache hit, N internal."
only_cache_hits() {
  local counts
  counts=$(sed -n 's/^INFO: [0-9]* processes: \(.*\)\.$/\1/p' "$1" | tail -n 1)
  [[ $counts == *"remote cache hit"* ]] &&
    [[ -z $(tr ',' '\n' <<<"$counts" | grep -Ev '^ *[0-9]+ (remote cache hit|internal)$') ]]
}
check "every action of the second machine was a remote cache hit" \
  only_cache_hits "$cache_dir/machine-b.log"
printf '\n// A change that the tool carries: a cache check of scripts/bazel-check.sh.\nextern const char cache_check_mark[];\nconst char cache_check_mark[] = "%s";\n' \
  "${run_key[0]#*=}" >>"$copy/mossgate/src/main.cpp"
(cd "$copy" && bazel "${machine_b_startup[@]}" test "${cached[@]}" //tests/review:review) 2>&1 |
  tee "$cache_dir/changed-tool.log"
check "with the tool changed the review test passes" test "${PIPESTATUS[0]}" -eq 0
check "with the tool changed the review test ran again" \
  grep -q '^Executed 1 out of 1 test: 1 test passes\.$' "$cache_dir/changed-tool.log"
stop_machine_b

echo "test-seconds: $((SECONDS - tests_started))"
echo "bazel-check: $cases_passed test cases passed, $cases_failed failed; $checks_passed checks passed, $checks_failed failed"
echo "total: $((cases_passed + checks_passed)) passed, $((cases_failed + checks_failed)) failed"
[[ $checks_failed -eq 0 && $cases_failed -eq 0 ]]
