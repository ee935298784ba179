#!/usr/bin/env bash
# Runs one fuzz target (or all) for a given time, keeping what it finds in build/fuzz/fuzz/corpus-*.
# Usage: scripts/fuzz.sh [TARGET|all] [SECONDS]   e.g. scripts/fuzz.sh json 600
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
target=${1:-all}
seconds=${2:-60}

scripts/ensure-packages.sh native fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

if [[ $target == all ]]; then
  targets=()
  for exe in build/fuzz/fuzz/fuzz_*; do targets+=("${exe##*/fuzz_}"); done
else
  targets=("$target")
fi
for name in "${targets[@]}"; do
  exe="build/fuzz/fuzz/fuzz_$name"
  [[ -x $exe ]] || { echo "fuzz.sh: no fuzz target '$name' (see fuzz/CMakeLists.txt)" >&2; exit 2; }
  mkdir -p "build/fuzz/fuzz/corpus-$name"
  echo "=== fuzz_$name for ${seconds}s"
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/fuzz/" "build/fuzz/fuzz/corpus-$name" "fuzz/corpus/$name" 2>&1 |
    grep -E '^(#[0-9]+[[:space:]]+DONE|stat::|==[0-9]+==|SUMMARY|artifact_prefix|Test unit written|invariant broken)' || true
done
