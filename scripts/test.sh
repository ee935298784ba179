#!/usr/bin/env bash
# Builds everything, natively (debug, ASan+UBSan, TSan), for Windows x86-64 and the fuzz targets,
# and runs every test: the native ones directly, the Windows ones under Wine, each fuzz target for
# a short smoke run. Exits non-zero when a build or a
# test fails; ends with the counts over all builds.
# Usage: scripts/test.sh [preset...]   (default: dev asan tsan windows fuzz)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

presets=("$@")
[[ ${#presets[@]} -gt 0 ]] || presets=(dev asan tsan windows fuzz)

groups=(native)
for preset in "${presets[@]}"; do
  case $preset in
    windows) groups+=(windows) ;;
    fuzz) groups+=(fuzz) ;;
  esac
done
scripts/ensure-packages.sh "${groups[@]}" || exit 1

jobs=$(nproc 2>/dev/null || echo 2)
total_passed=0
total_failed=0
failed_presets=()
logs="$root/build/test-logs"
mkdir -p "$logs"

for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build"
  if ! { cmake --preset "$preset" >"$logs/$preset.configure.log" 2>&1 &&
         cmake --build --preset "$preset" -j "$jobs" >"$logs/$preset.build.log" 2>&1; }; then
    tail -n 60 "$logs/$preset.configure.log" "$logs/$preset.build.log" 2>/dev/null
    echo "=== $preset: BUILD FAILED"
    failed_presets+=("$preset (build)")
    continue
  fi
  echo "=== $preset: test"
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$logs/$preset.test.log" | grep -v -E '^ +Start +[0-9]+:' 
  status=${PIPESTATUS[0]}
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$logs/$preset.test.log" | tail -n 1)
  if [[ $summary =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    total_failed=$((total_failed + BASH_REMATCH[1]))
    total_passed=$((total_passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
  if [[ $status -ne 0 || -z $summary ]]; then
    failed_presets+=("$preset (tests)")
  fi
done

echo
echo "Builds tested: ${presets[*]}"
if [[ ${#failed_presets[@]} -gt 0 ]]; then
  echo "Failed: ${failed_presets[*]}"
fi
echo "total: $total_passed passed, $total_failed failed"
[[ ${#failed_presets[@]} -eq 0 ]]
