#!/usr/bin/env bash
# Records the content and modification time of each source file of a tree, and later gives every
# file whose content is still the recorded one its recorded time back. A build directory restored
# from a CI cache onto a fresh checkout, whose files are all newer than its objects, is then
# reused by Ninja, which compares times: only what changed is rebuilt.
# Usage: scripts/source-times.sh record|restore <tree> <times file>
#   The source files are the tree's regular files outside build/, .git/ and bazel-*.
#   The times file holds one "<sha256> <seconds.nanoseconds> <path>" line per file.
set -euo pipefail

usage() { echo "usage: $0 record|restore <tree> <times file>" >&2; exit 2; }
[[ $# -eq 3 ]] || usage
step=$1
times_file=$(realpath -m "$3")
cd "$2"

source_files() {
  find . \( -path ./build -o -path ./.git -o -name 'bazel-*' \) -prune -o -type f -print0 | sort -z
}

case $step in
  record)
    paste -d ' ' <(source_files | xargs -0 -r sha256sum | cut -c1-64) \
      <(source_files | xargs -0 -r stat -c '%.9Y %n') >"$times_file.new"
    mv "$times_file.new" "$times_file"
    ;;
  restore)
    [[ -f $times_file ]] || exit 0
    declare -A now=()
    while read -r hash path; do
      now[$path]=$hash
    done < <(source_files | xargs -0 -r sha256sum)
    while read -r hash time path; do
      [[ ${now[$path]-} == "$hash" ]] || continue
      [[ $(stat -c '%.9Y' "$path") == "$time" ]] || touch -c -m -d "@$time" "$path"
    done <"$times_file"
    ;;
  *) usage ;;
esac
