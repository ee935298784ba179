#!/usr/bin/env bash
# Builds the review program and the stand-in mossgate in build/release, without tests or
# benchmarks, installing first the packages that needs (scripts/ensure-packages.sh program).
# Says on standard error which tool the program will run; prints the program's path on standard
# output, last, so that a CI job can build in one step and run `$(scripts/build.sh)` in another.
# Usage: [MOSSGATE_EXECUTABLE=/abs/path/to/mossgate] scripts/build.sh [--restored-build]
#   MOSSGATE_EXECUTABLE: the program runs that tool; without it, the stand-in that this build
#   makes, whatever an earlier build chose.
#   --restored-build: build/release was restored (from a CI cache) onto a fresh checkout, whose
#   files are all newer than the objects. Each source file whose content is what the last build
#   recorded gets back that build's time (scripts/source-times.sh), so that Ninja rebuilds only
#   what changed. For a checkout of its own: in a working tree, an older time could hide a change
#   from another build directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
cd "$root"

restored=0
for argument in "$@"; do
  case $argument in
    --restored-build) restored=1 ;;
    *) echo "usage: $0 [--restored-build]" >&2; exit 2 ;;
  esac
done

scripts/ensure-packages.sh program >&2

build=build/release
# What each source file held, and its time, when the last build ended (see scripts/source-times.sh).
times_file=$build/source-times

# run_quietly <what> <command...>: the command's output, kept aside, is shown when it fails.
run_quietly() {
  local what=$1 log
  shift
  log=$(mktemp "${TMPDIR:-/tmp}/mossgate-review-build.XXXXXX")
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "build.sh: $what failed" >&2
    exit 1
  fi
  rm -f "$log"
}

# A build directory made for another checkout (a cache restored at another path) cannot be reused.
made_for=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [[ -n $made_for && $made_for != "$root" ]]; then
  echo "build.sh: $build was made for $made_for; starting it afresh" >&2
  rm -rf "$build"
fi
[[ $restored -eq 0 ]] || scripts/source-times.sh restore . "$times_file"

# The cache keeps a tool path from one configure to the next; each build says which one it wants.
# The configure refuses a relative path.
if [[ -n ${MOSSGATE_EXECUTABLE:-} ]]; then
  tool_setting=("-DMOSSGATE_EXECUTABLE=$MOSSGATE_EXECUTABLE")
else
  tool_setting=(-UMOSSGATE_EXECUTABLE)
fi

# A first build takes a while; say so before it starts.
[[ -f $build/build.ninja ]] || echo "building mossgate and the review program ($build) ..." >&2
run_quietly "configuring $build" \
  cmake --preset release -DBUILD_TESTING=OFF -DMG_BUILD_BENCHMARKS=OFF "${tool_setting[@]}"
run_quietly "building the review program" cmake --build --preset release --target review
scripts/source-times.sh record . "$times_file"

tool=$(sed -n 's/^MOSSGATE_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [[ -z ${MOSSGATE_EXECUTABLE:-} ]]; then
  echo "tool under test: $tool (the stand-in built here)" >&2
elif [[ -f $tool && -x $tool ]]; then
  echo "tool under test: $tool (MOSSGATE_EXECUTABLE)" >&2
else
  echo "tool under test: $tool (MOSSGATE_EXECUTABLE; no executable file there)" >&2
fi
echo "$root/$build/bin/review"
