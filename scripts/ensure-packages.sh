#!/usr/bin/env bash
# Installs the Debian packages that the named groups need, and only those that are missing.
# Groups: native (build and test on Linux), windows (cross build and Wine), fuzz (clang), bazel
# (Bazel 4.2.3 and what the Bazel build compiles with).
# Usage: scripts/ensure-packages.sh native [windows] [fuzz] [bazel]
set -euo pipefail

declare -A groups=(
  [native]="cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev libtomlplusplus-dev nlohmann-json3-dev libpugixml-dev rapidjson-dev libsimdjson-dev"
  [windows]="g++-mingw-w64-x86-64-posix wine64 wine"
  [fuzz]="clang-19 libclang-rt-19-dev"
  [bazel]="bazel-bootstrap bazel-rules-java g++ libtomlplusplus-dev nlohmann-json3-dev"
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
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
