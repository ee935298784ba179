#!/usr/bin/env bash
# Proves the installation: installs a build into a scratch prefix and builds the project of
# tests/package against the installed package as another project would (its consumer on the
# deprecated names, which CMake must warn of); then runs that project's tests and the installed
# review program, which tests the stand-in installed with it. Natively it also installs a build
# tree of the program alone and removes the tree before the installed program runs, and shows
# that a program whose tool lies inside its build tree (not the stand-in) is refused at install.
# Windows programs run under Wine (start the prefix's server first when many run:
# cmake/wine-server.sh).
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
# The stand-in component alone, installed by name.
stand_in_prefix="$scratch/stand-in-prefix"
# An installation whose build tree is gone before its program runs (native only).
alone_tree="$scratch/alone-tree"
alone_prefix="$scratch/alone-prefix"
# A build tree whose program tests a tool inside it: the install refuses the program.
refused_tree="$scratch/refused-tree"
refused_prefix="$scratch/refused-prefix"

case $step in
  build)
    [[ -f build/$preset/CMakeCache.txt ]] || cmake --preset "$preset"
    # What the installation holds, and nothing else of the build.
    cmake --build --preset "$preset" -j "$(nproc 2>/dev/null || echo 2)" \
      --target review_installed mossgate harness json base
    rm -rf "$scratch"
    # The program and development; the program brings the stand-in that it tests.
    cmake --install "build/$preset" --prefix "$prefix"
    # Only by name: the stand-in tool alone, where no PATH finds it.
    cmake --install "build/$preset" --prefix "$stand_in_prefix" --component stand-in
    [[ -x $stand_in_prefix/libexec/mossgate-review/mossgate$exe && ! -e $stand_in_prefix/bin ]] ||
      { echo "the stand-in component is not libexec/mossgate-review/mossgate$exe alone"; exit 1; }
    # Configured with its output kept: CMake warns there of each deprecated name it links.
    if [[ $platform == windows ]]; then
      # The toolchain file keeps find_package inside mingw's root; the package is named directly.
      cmake -S tests/package -B "$consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
        "-Dmossgate-review_DIR=$prefix/lib/cmake/mossgate-review" 2>&1 | tee "$scratch/consumer-configure.log"
    else
      cmake -S tests/package -B "$consumer" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        "-DCMAKE_PREFIX_PATH=$prefix" 2>&1 | tee "$scratch/consumer-configure.log"
    fi
    cmake --build "$consumer"
    # CMake wraps its warnings' lines: the words are looked for with the line breaks taken out.
    warnings=$(tr -s ' \n' '  ' <"$scratch/consumer-configure.log")
    for old in harness::harness json::json; do
      [[ $warnings == *"$old is deprecated since mossgate-review 0.5 and goes in 0.6"* ]] ||
        { echo "configuring the consumer gave no deprecation warning of $old"; exit 1; }
    done
    if [[ $platform == native ]]; then
      # The program alone, as a user builds it to install it; its tree is gone before it runs.
      cmake -S . -B "$alone_tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF \
        -DMG_BUILD_BENCHMARKS=OFF -DMG_PRECOMPILED_HEADERS=OFF
      cmake --build "$alone_tree" -j "$(nproc 2>/dev/null || echo 2)" --target review_installed mossgate
      cmake --install "$alone_tree" --prefix "$alone_prefix" --component program
      rm -rf "$alone_tree"
      echo "installed the program alone, and removed its build tree"
      # A tool inside the build tree that is not the stand-in: nothing is installed.
      cmake -S . -B "$refused_tree" -G Ninja -DBUILD_TESTING=OFF -DMG_BUILD_BENCHMARKS=OFF \
        "-DMOSSGATE_EXECUTABLE=$refused_tree/tools/mossgate" >/dev/null
      if cmake --install "$refused_tree" --prefix "$refused_prefix" >"$scratch/refused.log" 2>&1; then
        echo "the install of a program whose tool lies in its build tree was not refused"; exit 1
      fi
      refusal=$(tr -s ' \n' '  ' <"$scratch/refused.log")
      [[ $refusal == *"cannot install the review program: it tests $refused_tree/tools/mossgate, which lies inside the build tree"* ]] ||
        { cat "$scratch/refused.log"; exit 1; }
      [[ ! -e $refused_prefix ]] || { echo "a refused install left $refused_prefix"; exit 1; }
      rm -rf "$refused_tree"
      echo "the install of a program whose tool lies in its build tree is refused, and installs nothing"
    fi
    ;;
  run)
    junit=${3:-$consumer/junit.xml}
    ctest --test-dir "$consumer" --output-on-failure --output-junit "$junit"
    # The installed programs are there and start: the review program lists its test cases.
    stand_in=$prefix/libexec/mossgate-review/mossgate$exe
    [[ -x $stand_in ]] || { echo "missing: $stand_in"; exit 1; }
    if [[ $platform == windows ]]; then
      listing=$(cmake/wine-run.sh "$prefix/bin/mossgate-review.exe" --list)
    else
      listing=$("$prefix/bin/mossgate-review" --list)
    fi
    grep -q -E '^[0-9]+ tests?, 0 benchmarks' <<<"${listing//$'\r'/}" ||
      { echo "installed mossgate-review --list printed:"; echo "$listing"; exit 1; }
    echo "installed mossgate-review program lists its tests"
    if [[ $platform == native ]]; then
      # Its build tree removed, the program tests the stand-in installed with it, and passes.
      report="$scratch/alone.xml"
      "$alone_prefix/bin/mossgate-review" --junit "$report" ||
        { echo "the installed program failed without its build tree"; exit 1; }
      grep -q "<property name=\"tool_under_test\" value=\"$alone_prefix/libexec/mossgate-review/mossgate\"/>" "$report" ||
        { echo "the report names another tool:"; cat "$report"; exit 1; }
      echo "the installed program passes with its build tree removed, testing the stand-in installed with it"
    fi
    ;;
  *) echo "usage: $0 native|windows build|run [junit file]" >&2; exit 2 ;;
esac
