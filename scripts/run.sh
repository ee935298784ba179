#!/usr/bin/env bash
# The main job: builds the stand-in mossgate and the review test program against it
# (scripts/build.sh, which says which tool the program runs), and runs the program. Arguments go
# to the program (see scripts/run.sh --help: filters, --list, ...).
# MOSSGATE_EXECUTABLE=/abs/path/to/mossgate scripts/run.sh tests that tool instead; a plain
# scripts/run.sh tests the stand-in again. The build's own output is shown only when it fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

program=$(scripts/build.sh)
exec "$program" "$@"
