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
    # One process for the whole tree: a file's hash is computed only where its time differs, and
    # a file that no longer holds what was recorded keeps its own time.
    /usr/bin/python3 -B - "$times_file" <<'PYTHON'
import hashlib, os, stat, sys

def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()

with open(sys.argv[1], "rb") as times:
    for line in times:
        fields = line.rstrip(b"\n").split(b" ", 2)
        if len(fields) != 3 or not fields[2].startswith(b"./"):
            continue
        recorded, when, path = fields[0].decode(), fields[1].decode(), fields[2]
        seconds, _, fraction = when.partition(".")
        nanoseconds = int(seconds) * 1_000_000_000 + int(fraction.ljust(9, "0")[:9] or 0)
        try:
            now = os.lstat(path)
        except OSError:
            continue
        if not stat.S_ISREG(now.st_mode) or now.st_mtime_ns == nanoseconds:
            continue
        if sha256(path) == recorded:
            os.utime(path, ns=(now.st_atime_ns, nanoseconds), follow_symlinks=False)
PYTHON
    ;;
  *) usage ;;
esac
