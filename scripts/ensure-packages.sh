#!/usr/bin/env bash
# Installs the Debian packages that the named groups need, and only those that are missing.
# Groups: program (build and run the review program and the stand-in tool, no tests: what
# scripts/build.sh and scripts/run.sh need), native (build and test on Linux, benchmarks too),
# windows (cross build and Wine), fuzz (clang), bazel (Bazel 4.2.3, what the Bazel build
# compiles with, and nginx as the remote cache of the bazel phase's check), readme (the check of the README's commands and CI recipes).
# Usage: scripts/ensure-packages.sh program|native [windows] [fuzz] [bazel] [readme]
#        scripts/ensure-packages.sh --list GROUP...   (the groups' packages, one a line; installs nothing)
set -euo pipefail

list_only=0
if [[ ${1-} == --list ]]; then
  list_only=1
  shift
fi

program="cmake ninja-build g++ libtomlplusplus-dev nlohmann-json3-dev"
declare -A groups=(
  [program]="$program"
  # The tests' (GoogleTest; pugixml reads the JUnit file back) and the benchmarks' libraries
  # (doctest only to measure the harness beside it), and lld, which links the test executables
  # faster (MG_USE_LLD).
  [native]="$program lld googletest libgtest-dev libpugixml-dev libbenchmark-dev rapidjson-dev libsimdjson-dev doctest-dev"
  [windows]="g++-mingw-w64-x86-64-posix wine64 wine"
  [fuzz]="clang-19 libclang-rt-19-dev"
  [bazel]="bazel-bootstrap bazel-rules-java g++ libtomlplusplus-dev nlohmann-json3-dev libpugixml-dev nginx-core"
  [readme]="$program python3 python3-yaml jq"
)

wanted=()
for group in "$@"; do
  [[ -n "${groups[$group]+x}" ]] || { echo "ensure-packages: unknown group '$group'" >&2; exit 2; }
  read -r -a packages <<<"${groups[$group]}"
  wanted+=("${packages[@]}")
done

# A group named twice, or a package in two groups, is still asked for once.
declare -A seen=()
missing=()
for package in "${wanted[@]}"; do
  [[ -z "${seen[$package]+x}" ]] || continue
  seen[$package]=1
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if [[ $list_only -eq 1 ]]; then
  printf '%s\n' "${!seen[@]}" | sort
  exit 0
fi
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
