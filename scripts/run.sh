#!/usr/bin/env bash
# The main job: builds the stand-in mossgate and runs `mossgate review` on a sample project,
# printing its review prompt. Arguments are passed to `mossgate review` (for example --json).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/ensure-packages.sh native
cmake --preset release >/dev/null
cmake --build --preset release --target mossgate >/dev/null

sample="$root/mossgate/test/golden/fixture"
echo "\$ cd ${sample#"$root/"} && mossgate review $*" >&2
cd "$sample"
exec "$root/build/release/bin/mossgate" review "$@"
