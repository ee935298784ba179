#!/usr/bin/env bash
# The main job: builds the stand-in mossgate and the review test program against it, and runs the
# program. Arguments go to the program (see scripts/run.sh --help: filters, --list, ...).
# The build's own output is shown only when it fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/ensure-packages.sh native

# run_quietly <what> <command...>: the command's output, kept aside, is shown when it fails.
run_quietly() {
  local what=$1 log
  shift
  log=$(mktemp "${TMPDIR:-/tmp}/mossgate-review-build.XXXXXX")
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "run.sh: $what failed" >&2
    exit 1
  fi
  rm -f "$log"
}

# A first build takes a while; say so before it starts.
[[ -f build/release/build.ninja ]] || echo "building mossgate and the review program (build/release) ..." >&2
run_quietly "configuring build/release" cmake --preset release
run_quietly "building the review program" cmake --build --preset release --target review
exec "$root/build/release/bin/review" "$@"
