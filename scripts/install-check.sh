#!/usr/bin/env bash
# Proves the installation: installs a build into a scratch prefix and builds the project of
# tests/package against the installed package as another project would; then runs that
# project's tests and the installed review program. Windows programs run under Wine (start the
# prefix's server first when many run: cmake/wine-server.sh).
# Usage: scripts/install-check.sh native|windows build|run [junit file]
#   native installs build/dev, windows installs build/windows (each built first if need be, as far
#   as the installation needs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

platform=${1-}
step=${2-}
case $platform in
  native) preset=dev; exe="" ;;
  windows) preset=windows; exe=.exe ;;
  *) echo "usage: $0 native|windows build|run [junit file]" >&2; exit 2 ;;
esac
scratch="$root/build/install-check/$platform"
prefix="$scratch/prefix"
consumer="$scratch/consumer"

case $step in
  build)
    [[ -f build/$preset/CMakeCache.txt ]] || cmake --preset "$preset"
    # What the installation holds, and nothing else of the build.
    cmake --build --preset "$preset" -j "$(nproc 2>/dev/null || echo 2)" \
      --target review mossgate harness json base
    rm -rf "$scratch"
    cmake --install "build/$preset" --prefix "$prefix"
    # Only by name: the stand-in tool, where no PATH finds it.
    cmake --install "build/$preset" --prefix "$prefix" --component stand-in
    if [[ $platform == windows ]]; then
      # The toolchain file keeps find_package inside mingw's root; the package is named directly.
      cmake -S tests/package -B "$consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
        "-Dmossgate-review_DIR=$prefix/lib/cmake/mossgate-review"
    else
      cmake -S tests/package -B "$consumer" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        "-DCMAKE_PREFIX_PATH=$prefix"
    fi
    cmake --build "$consumer"
    ;;
  run)
    junit=${3:-$consumer/junit.xml}
    ctest --test-dir "$consumer" --output-on-failure --output-junit "$junit"
    # The installed programs are there and start: the review program lists its test cases.
    stand_in=$prefix/libexec/mossgate-review/mossgate$exe
    [[ -x $stand_in ]] || { echo "missing: $stand_in"; exit 1; }
    if [[ $platform == windows ]]; then
      listing=$(cmake/wine-run.sh "$prefix/bin/review.exe" --list)
    else
      listing=$("$prefix/bin/review" --list)
    fi
    grep -q -E '^[0-9]+ tests?, 0 benchmarks' <<<"${listing//$'\r'/}" ||
      { echo "installed review --list printed:"; echo "$listing"; exit 1; }
    echo "installed review program lists its tests"
    ;;
  *) echo "usage: $0 native|windows build|run [junit file]" >&2; exit 2 ;;
esac
