#!/usr/bin/env bash
# Builds everything, natively (debug, ASan+UBSan, TSan), for Windows x86-64 and the fuzz targets,
# and runs every test: the native ones directly, the Windows ones under Wine, each fuzz target for
# a short smoke run; then installs the package and builds a small project against it, natively
# and for Windows; last, the Bazel build with the checks of the test protocol under the real engine.
# Exits non-zero when a build or a test fails; ends with a table of the time and
# the counts of each phase. Every CTest run leaves a JUnit file in build/test-logs/.
# Usage: scripts/test.sh [phase...]   (default: dev windows asan tsan fuzz install readme bazel)
#   A phase is a preset of CMakePresets.json, or "install" (installs the dev and windows builds,
#   building them first if need be; see scripts/install-check.sh), or "readme" (builds the program
#   as scripts/build.sh does and runs the README's commands and CI recipes, see
#   scripts/readme_check), or "bazel" (bazel build and bazel test, see scripts/bazel-check.sh).
#   With other phases before it, the bazel phase starts in the background, at the lowest priority,
#   once the dev and Windows test runs are done (with the first other phase after them), and
#   runs on what the later phases leave of the processors; its row comes in turn. While the asan
#   or tsan tests run, the next phase's build, when it is a preset, starts beside them at nice 19
#   (its row counts the build's own time, from there).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
started=$SECONDS

phases=("$@")
# The Windows tests come early, so that the bazel phase can start beside the sanitizer phases: a
# load beside the Windows tests, even at nice 19, makes them take more than twice their time.
[[ ${#phases[@]} -gt 0 ]] || phases=(dev windows asan tsan fuzz install readme bazel)

groups=(native)
for phase in "${phases[@]}"; do
  case $phase in
    windows | install) groups+=(windows) ;;
    fuzz) groups+=(fuzz) ;;
    bazel) groups+=(bazel) ;;
    readme) groups+=(readme) ;;
  esac
done
scripts/ensure-packages.sh "${groups[@]}" || exit 1
debian_seconds=$((SECONDS - started))

jobs=$(nproc 2>/dev/null || echo 2)
logs="$root/build/test-logs"
mkdir -p "$logs"

# Wine's server lives from the start of a phase that runs Windows programs to its end, also when a
# test fails or the run is interrupted; see cmake/wine-server.sh (the prefix is MG_WINEPREFIX's).
wine_up=0
wine_start() {
  # Set first: a start that fails half-way may have left the server running.
  wine_up=1
  cmake/wine-server.sh start ||
    echo "warning: could not start Wine's server; each Windows program starts its own"
}
wine_stop() {
  if [[ $wine_up -eq 1 ]]; then
    cmake/wine-server.sh stop
    wine_up=0
  fi
}
# The bazel phase in the background (see start_bazel), ended with the run: an interrupt to its
# process group, the script and the Bazel client, which cancels the build as Ctrl-C would. The
# script then shuts the server down by itself; the run does not wait for that.
bazel_pid=""
stop_background() {
  if [[ -n $bazel_pid ]]; then
    kill -INT -- "-$bazel_pid" 2>/dev/null
    echo "=== bazel: ended with the run; its server shuts down in the background (build/test-logs/bazel.log)"
    bazel_pid=""
  fi
}
trap 'wine_stop; stop_ahead; stop_background' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# One row of the closing table per phase.
rows=()
failed_phases=()
total_passed=0
total_failed=0
slowest=""
slowest_seconds=-1

# record <phase> <build seconds> <test seconds> <passed> <failed> <note> [background]
# A phase that ran in the background is not named the slowest: the run did not wait for all of it.
record() {
  local total=$(($2 + $3))
  rows+=("$1|$2|$3|$4|$5|$6")
  total_passed=$((total_passed + $4))
  total_failed=$((total_failed + $5))
  if [[ -z ${7:-} ]] && ((total > slowest_seconds)); then
    slowest=$1
    slowest_seconds=$total
  fi
}

minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

# ctest_counts <log>: "passed failed" from CTest's closing summary, nothing when there is none.
ctest_counts() {
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  [[ $summary =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]] || return 1
  echo "$((BASH_REMATCH[2] - BASH_REMATCH[1])) ${BASH_REMATCH[1]}"
}

# case_counts <passed> <failed> <report dir>: the counts with each CTest test that ran a whole
# GoogleTest executable (MG_GTEST_PER_EXECUTABLE) replaced by the test cases of its report. An
# executable that left no report (it crashed, say) stays one failed test.
case_counts() {
  local passed=$1 failed=$2 report head tests failures errors disabled
  for report in "$3"/*.xml; do
    [[ -f $report ]] || continue
    head=$(grep -m 1 '<testsuites ' "$report") || continue
    [[ $head =~ \ tests=\"([0-9]+)\" ]] && tests=${BASH_REMATCH[1]} || continue
    [[ $head =~ \ failures=\"([0-9]+)\" ]] && failures=${BASH_REMATCH[1]} || failures=0
    [[ $head =~ \ errors=\"([0-9]+)\" ]] && errors=${BASH_REMATCH[1]} || errors=0
    [[ $head =~ \ disabled=\"([0-9]+)\" ]] && disabled=${BASH_REMATCH[1]} || disabled=0
    if ((failures + errors > 0)); then
      failed=$((failed - 1 + failures + errors))
    else
      passed=$((passed - 1))
    fi
    passed=$((passed + tests - disabled - failures - errors))
  done
  echo "$passed $failed"
}

# configure_and_build <preset>: configures the build tree where need be, then builds it; the
# output goes to build/test-logs/<preset>.configure.log and .build.log.
configure_and_build() {
  local preset=$1
  local -a configure
  # A build tree configured since the presets last changed is left to Ninja, which configures it
  # again itself when a CMake file changed: a second run spends no time on configuring.
  if [[ -f build/$preset/build.ninja && build/$preset/build.ninja -nt CMakePresets.json ]]; then
    echo "build/$preset is configured; Ninja configures it again if a CMake file changed" \
      >"$logs/$preset.configure.log"
    configure=(true)
  else
    : >"$logs/$preset.configure.log"
    configure=(cmake --preset "$preset")
  fi
  "${configure[@]}" >>"$logs/$preset.configure.log" 2>&1 &&
    cmake --build --preset "$preset" -j "$jobs" >"$logs/$preset.build.log" 2>&1
}

# The next preset's build beside a sanitizer phase's tests (see run_preset): in the background, at
# nice 19, in a process group of its own so that it can be ended whole.
ahead_preset=""
ahead_pid=""
ahead_started=""
ahead_beside=""
start_ahead() {
  local started
  ahead_preset=$1
  ahead_beside=$2
  ahead_started=$SECONDS
  started=$(date +%s)
  rm -f "$logs/$ahead_preset.build-seconds"
  set -m
  (
    { renice -n 19 "$BASHPID" || true; } >/dev/null 2>&1
    configure_and_build "$ahead_preset"
    built=$?
    # Its own time, which may end well before its turn comes.
    echo $(($(date +%s) - started)) >"$logs/$ahead_preset.build-seconds"
    exit "$built"
  ) &
  ahead_pid=$!
  set +m
}
stop_ahead() {
  if [[ -n $ahead_pid ]]; then
    kill -TERM -- "-$ahead_pid" 2>/dev/null
    wait "$ahead_pid" 2>/dev/null
    ahead_pid=""
  fi
}

is_preset() {
  case $1 in
    install | readme | bazel) return 1 ;;
  esac
}

# run_preset <preset> [next phase]
run_preset() {
  local preset=$1 next=${2:-} t0 build_seconds test_seconds status counts passed=0 failed=0 note=""
  local test_jobs=$jobs built beside=""
  if [[ $ahead_preset == "$preset" ]]; then
    echo "=== $preset: configure and build (started beside the $ahead_beside tests)"
    beside="built from the start of the $ahead_beside tests"
    t0=$ahead_started
    wait "$ahead_pid"
    built=$?
    ahead_pid=""
    ahead_preset=""
    if [[ $(cat "$logs/$preset.build-seconds" 2>/dev/null) =~ ^[0-9]+$ ]]; then
      t0=$((SECONDS - BASH_REMATCH[0]))
    fi
  else
    echo "=== $preset: configure and build"
    t0=$SECONDS
    configure_and_build "$preset"
    built=$?
  fi
  if [[ $built -ne 0 ]]; then
    tail -n 60 "$logs/$preset.configure.log" "$logs/$preset.build.log" 2>/dev/null
    echo "=== $preset: BUILD FAILED"
    failed_phases+=("$preset (build)")
    record "$preset" $((SECONDS - t0)) 0 0 0 "build failed${beside:+, $beside}"
    return
  fi
  build_seconds=$((SECONDS - t0))

  echo "=== $preset: test"
  t0=$SECONDS
  rm -rf "build/$preset/gtest-reports"/*.xml
  # Under Wine and the sanitizers each GoogleTest executable runs as a few shards
  # (cmake/ProjectOptions.cmake), some of which mostly wait for a tool's deadline: one shard more
  # than there are cores keeps them busy. Under Wine they wait more (every program start is a
  # round of requests to Wine's server): two shards a core and one more. On two processors the
  # Windows tests took 35 s with five jobs, 36 s with four and 40 s with three (the means of five,
  # seven and four runs, alternated).
  [[ $preset == asan || $preset == tsan ]] && test_jobs=$((jobs + 1))
  [[ $preset == windows ]] && test_jobs=$((2 * jobs + 1))
  # The sanitizer tests leave a processor idle now and then (a tool's deadline, a phase's last
  # shards), so the next preset's build starts beside them, at nice 19. Not beside the dev tests,
  # the measure of the Windows ones, nor beside those: under Wine a load beside the tests, even at
  # nice 19, made them take more than twice the native ones.
  if [[ ($preset == asan || $preset == tsan) && -n $next && $next != "$preset" ]] &&
     is_preset "$next"; then
    start_ahead "$next" "$preset"
  fi
  [[ $preset == windows ]] && wine_start
  ctest --preset "$preset" -j "$test_jobs" --output-junit "$logs/$preset.junit.xml" 2>&1 |
    tee "$logs/$preset.test.log" | grep -v -E '^ +Start +[0-9]+:'
  status=${PIPESTATUS[0]}
  [[ $preset == windows ]] && wine_stop
  test_seconds=$((SECONDS - t0))

  if counts=$(ctest_counts "$logs/$preset.test.log"); then
    read -r passed failed <<<"$(case_counts $counts "build/$preset/gtest-reports")"
    if compgen -G "build/$preset/gtest-reports/*.xml" >/dev/null; then
      rm -rf "$logs/$preset.gtest"
      mkdir -p "$logs/$preset.gtest"
      cp "build/$preset/gtest-reports"/*.xml "$logs/$preset.gtest/"
    fi
  else
    note="no test summary"
  fi
  if [[ $status -ne 0 || -n $note ]]; then
    failed_phases+=("$preset (tests)")
  fi
  record "$preset" "$build_seconds" "$test_seconds" "$passed" "$failed" "$note${note:+${beside:+, }}$beside"
}

# The install phase: installs the dev and windows builds into scratch prefixes, and builds and
# tests the project of tests/package against each, the Windows one under Wine.
run_install() {
  local t0 build_seconds=0 test_seconds=0 passed=0 failed=0 note="" platform counts status p f
  echo "=== install: install, and build a project against the package"
  for platform in native windows; do
    t0=$SECONDS
    if ! scripts/install-check.sh "$platform" build >"$logs/install.$platform.build.log" 2>&1; then
      build_seconds=$((build_seconds + SECONDS - t0))
      tail -n 60 "$logs/install.$platform.build.log"
      echo "=== install ($platform): BUILD FAILED"
      failed_phases+=("install (build, $platform)")
      continue
    fi
    build_seconds=$((build_seconds + SECONDS - t0))
    t0=$SECONDS
    [[ $platform == windows ]] && wine_start
    scripts/install-check.sh "$platform" run "$logs/install.$platform.junit.xml" \
      >"$logs/install.$platform.test.log" 2>&1
    status=$?
    [[ $platform == windows ]] && wine_stop
    test_seconds=$((test_seconds + SECONDS - t0))
    p=0 f=0
    if counts=$(ctest_counts "$logs/install.$platform.test.log"); then
      read -r p f <<<"$counts"
      passed=$((passed + p))
      failed=$((failed + f))
    fi
    if [[ $status -ne 0 ]]; then
      cat "$logs/install.$platform.test.log"
      echo "install ($platform): FAILED"
      failed_phases+=("install (tests, $platform)")
    else
      echo "install ($platform): $p passed"
    fi
  done
  record install "$build_seconds" "$test_seconds" "$passed" "$failed" "$note"
}

# The readme phase: the program's build (scripts/build.sh, as the README's main command makes it),
# then scripts/readme_check, whose closing line counts its checks.
run_readme() {
  local t0 status build_seconds test_seconds passed=0 failed=0 note=""
  echo "=== readme: the README's commands and CI recipes, as written"
  t0=$SECONDS
  if ! scripts/build.sh >"$logs/readme.build.log" 2>&1; then
    tail -n 60 "$logs/readme.build.log"
    echo "=== readme: BUILD FAILED"
    failed_phases+=("readme (build)")
    record readme $((SECONDS - t0)) 0 0 0 "build failed"
    return
  fi
  build_seconds=$((SECONDS - t0))
  t0=$SECONDS
  /usr/bin/python3 -B scripts/readme_check >"$logs/readme.log" 2>&1
  status=$?
  test_seconds=$((SECONDS - t0))
  grep -E '^FAILED: ' "$logs/readme.log"
  if [[ $(grep '^total: ' "$logs/readme.log" | tail -n 1) =~ ^total:\ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
    passed=${BASH_REMATCH[1]}
    failed=${BASH_REMATCH[2]}
  else
    note="no summary"
  fi
  if [[ $status -ne 0 ]]; then
    tail -n 60 "$logs/readme.log"
    echo "=== readme: FAILED (log: build/test-logs/readme.log)"
    failed_phases+=("readme")
  fi
  record readme "$build_seconds" "$test_seconds" "$passed" "$failed" "$note"
}

# The bazel phase: scripts/bazel-check.sh, whose closing line counts the test cases of the JUnit
# files and the checks it made, and which says how long its build took. Its build shares nothing
# with the other phases (its own output root, its own compile steps), and much of it is serial (a
# JVM's start, the loading and analysis, the runs of its checks one after another), which left
# the processors half idle at the end of the run while the others waited for it. So it starts
# beside the phases after the dev and Windows tests, at the lowest priority (nice 19: a phase's
# own work always comes first), and run_bazel waits for it. Not beside the Windows tests: under
# Wine a load beside them, even at nice 19, made them take more than twice the native ones.
bazel_started=""
start_bazel() {
  bazel_started=$SECONDS
  # A process group of its own (job control on for the start only), so that it can be ended whole.
  set -m
  nice -n 19 scripts/bazel-check.sh --background >"$logs/bazel.log" 2>&1 &
  bazel_pid=$!
  set +m
}

run_bazel() {
  local t0 status build_seconds=0 test_seconds passed=0 failed=0 note="" background=""
  echo "=== bazel: bazel build, bazel test and the checks of the test protocol"
  if [[ -n $bazel_pid ]]; then
    t0=$SECONDS
    wait "$bazel_pid"
    status=$?
    bazel_pid=""
    background=yes
    note="in the background; the run waited $(minutes $((SECONDS - t0))) for it"
    t0=$bazel_started
  else
    t0=$SECONDS
    scripts/bazel-check.sh >"$logs/bazel.log" 2>&1
    status=$?
  fi
  # The phase's own times, as the script measured them (the background one may have ended well
  # before its turn came).
  test_seconds=$((SECONDS - t0))
  if [[ $(grep -m 1 '^build-seconds: ' "$logs/bazel.log") =~ ([0-9]+) ]]; then
    build_seconds=${BASH_REMATCH[1]}
    test_seconds=$((test_seconds - build_seconds))
  fi
  if [[ $(grep -m 1 '^test-seconds: ' "$logs/bazel.log") =~ ([0-9]+) ]]; then
    test_seconds=${BASH_REMATCH[1]}
  fi
  grep -E '^(ok|FAILED): |^=== bazel: |^bazel-check: ' "$logs/bazel.log"
  if [[ $(grep '^total: ' "$logs/bazel.log" | tail -n 1) =~ ^total:\ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
    passed=${BASH_REMATCH[1]}
    failed=${BASH_REMATCH[2]}
  else
    note="no summary"
  fi
  if [[ $status -ne 0 ]]; then
    tail -n 60 "$logs/bazel.log"
    echo "=== bazel: FAILED (log: build/test-logs/bazel.log)"
    failed_phases+=("bazel")
  fi
  record bazel "$build_seconds" "$test_seconds" "$passed" "$failed" "$note" "$background"
}

bazel_beside=no
[[ ${#phases[@]} -gt 1 ]] && printf '%s\n' "${phases[@]}" | grep -qx bazel && bazel_beside=yes
# The bazel phase starts with the first phase after the dev and Windows test runs (the last of
# them, where they run more than once).
bazel_after=-1
for i in "${!phases[@]}"; do
  case ${phases[i]} in dev | windows) bazel_after=$i ;; esac
done
for i in "${!phases[@]}"; do
  phase=${phases[i]}
  if [[ $bazel_beside == yes && -z $bazel_started && $i -gt $bazel_after && $phase != bazel ]]; then
    start_bazel
  fi
  case $phase in
    install) run_install ;;
    readme) run_readme ;;
    bazel) run_bazel ;;
    *) run_preset "$phase" "${phases[i + 1]:-}" ;;
  esac
done

echo
printf '%-9s %15s %8s %8s %7s %7s  %s\n' phase "configure+build" test total passed failed ""
printf '%-9s %15s %8s %8s\n' debian "" "" "$(minutes "$debian_seconds")"
for row in "${rows[@]}"; do
  IFS='|' read -r name build test passed failed note <<<"$row"
  printf '%-9s %15s %8s %8s %7d %7d  %s\n' "$name" "$(minutes "$build")" "$(minutes "$test")" \
    "$(minutes $((build + test)))" "$passed" "$failed" "$note"
done
printf '%-9s %15s %8s %8s %7d %7d\n' all "" "" "$(minutes $((SECONDS - started)))" \
  "$total_passed" "$total_failed"
echo "slowest: $slowest ($(minutes "$slowest_seconds"))"
echo "JUnit files: build/test-logs/*.junit.xml (one per CTest run), build/test-logs/*.gtest/"
if [[ ${#failed_phases[@]} -gt 0 ]]; then
  echo "Failed: ${failed_phases[*]}"
fi
echo "total: $total_passed passed, $total_failed failed"
[[ ${#failed_phases[@]} -eq 0 ]]
