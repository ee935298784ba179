#!/usr/bin/env bash
# The main job: builds the stand-in mossgate and the review test program against it, and runs the
# program. Arguments go to the program (see scripts/run.sh --help: filters, --list, ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/ensure-packages.sh native
cmake --preset release >/dev/null
cmake --build --preset release --target review >/dev/null
exec "$root/build/release/bin/review" "$@"
