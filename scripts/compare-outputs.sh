#!/usr/bin/env bash
# Compares what two builds of the programs print: the review program (against the built mossgate,
# a fake tool that passes, one that fails, and a missing tool) and the harness demo, over a table
# of command lines (passing and failing runs, --list, --help, --json, --junit, refused options and
# settings). For each case it compares the exit status, standard output, standard error and the
# JUnit file, after taking out what changes from run to run (times, timestamps, process ids, the
# build's own directories). A restructuring that keeps behaviour shows no difference.
#
# Usage: scripts/compare-outputs.sh BASE [PRESET]
#   BASE    the revision to compare with (built in build/compare/, a worktree of its own)
#   PRESET  dev (default) or windows (run under Wine)
# Exits 0 when every case agrees, 1 when one differs (the differences are printed), 2 on misuse.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

[[ $# -ge 1 && $# -le 2 ]] || { sed -n '2,13p' "$0" >&2; exit 2; }
base=$1
preset=${2:-dev}
case $preset in dev | windows) ;; *) echo "compare-outputs: PRESET is dev or windows" >&2; exit 2 ;; esac
base_commit=$(git rev-parse --verify "$base^{commit}" 2>/dev/null) ||
  { echo "compare-outputs: no revision '$base'" >&2; exit 2; }

work="$root/build/compare"
base_src="$work/src-${base_commit:0:12}"
base_build="$work/build-${base_commit:0:12}-$preset"
new_build="$root/build/$preset"
targets=(review review_against_fake_tool review_against_missing_tool harness_demo)

build() {  # build <source dir> <build dir>
  echo "compare-outputs: building $2" >&2
  if ! { cmake -S "$1" -B "$2" --preset "$preset" && cmake --build "$2" --target "${targets[@]}"; } \
    >"$2.log" 2>&1; then
    cat "$2.log" >&2
    echo "compare-outputs: the build in $2 failed" >&2
    exit 2
  fi
}

mkdir -p "$work"
[[ -d $base_src ]] || git worktree add --detach "$base_src" "$base_commit" >/dev/null 2>&1 ||
  { echo "compare-outputs: cannot check out $base" >&2; exit 2; }
build "$base_src" "$base_build"
build "$root" "$new_build"

if [[ $preset == windows ]]; then
  exe=.exe
  runner=("$root/cmake/wine-run.sh")
  . "$root/cmake/wine-prefix.sh"
  # A path that the Windows programs are given, in their own form (Z:\...).
  host_path() { winepath -w "$1" 2>/dev/null; }
else
  exe=
  runner=()
  host_path() { printf '%s\n' "$1"; }
fi

# The programs of one build, by name.
program() {  # program <build dir> <name>
  case $2 in
    review) echo "$1/bin/review$exe" ;;
    fake) echo "$1/tests/e2e/programs/review_against_fake_tool$exe" ;;
    missing) echo "$1/tests/e2e/programs/review_against_missing_tool$exe" ;;
    demo) echo "$1/harness/test/harness_demo$exe" ;;
  esac
}

# A path as a pattern of sed -E, its special characters escaped.
pattern_of() { printf '%s' "$1" | sed -e 's/[][\\.*^$#+?(){}|]/\\&/g'; }

# What changes from run to run, and the two builds' own directories.
normalise() {  # normalise <build dir> <source dir> <scratch dir>
  local expressions=() place name
  for place in "$3:scratch" "$1:build" "$2:src"; do
    name=${place##*:}
    place=${place%:*}
    expressions+=(-e "s#$(pattern_of "$place")#<$name>#g")
    if [[ -n $exe ]]; then
      # The Windows form, also with its backslashes doubled as JSON and quoted texts show it.
      local windows
      windows=$(host_path "$place")
      expressions+=(-e "s#$(pattern_of "${windows//\\/\\\\}")#<$name>#g")
      expressions+=(-e "s#$(pattern_of "$windows")#<$name>#g")
    fi
  done
  sed -E "${expressions[@]}" \
    -e 's#[0-9]+\.[0-9]+s\b#<t>s#g' \
    -e 's#"seconds":[0-9.e+-]+#"seconds":<t>#g' \
    -e 's#time="[0-9.]+"#time="<t>"#g; s#timestamp="[^"]*"#timestamp="<t>"#g' \
    -e 's#mg-review-int-[0-9]+-[0-9]+#mg-review-int-<pid>-<ns>#g'
}

good_prompt='# Tag placement review\n\nREQ-A-001 \xe2\x80\x94 Authenticate the user\n  impl  src/auth.rs:1\n\n## How to report back\n'
bad_prompt='# Tag placement review\n\nREQ-A-001 - Authenticate the user\n'

# One case a line: NAME | PROGRAM | FAKE TOOL OUTPUT (good, bad or -) | ENVIRONMENT | ARGUMENTS.
# Every run uses one worker, so that the order in which tests end is the same each time.
cases=$(cat <<'EOF'
review-passes        | review  | -    |                                   | --test-threads 1
review-json-filter   | review  | -    |                                   | --test-threads 1 json
review-exact-none    | review  | -    |                                   | --test-threads 1 --exact review
review-list          | review  | -    |                                   | --list
review-list-json     | review  | -    |                                   | --list --json
review-help          | review  | -    |                                   | --help
review-json          | review  | -    |                                   | --test-threads 1 --json
review-junit         | review  | -    |                                   | --test-threads 1 --junit @junit
review-unknown       | review  | -    |                                   | --no-such-option
review-zero-threads  | review  | -    |                                   | --test-threads 0
review-bad-setting   | review  | -    | TEST_THREADS=many                 | --test-threads 1
review-bad-limits    | review  | -    | TEST_TIME_LIMITS=unit=fast        | --durations
review-shard         | review  | -    | TEST_TOTAL_SHARDS=2 TEST_SHARD_INDEX=1 | --test-threads 1
fake-passes          | fake    | good |                                   | --test-threads 1
fake-fails           | fake    | bad  |                                   | --test-threads 1
fake-fails-json      | fake    | bad  |                                   | --test-threads 1 --json
fake-fails-junit     | fake    | bad  |                                   | --test-threads 1 --junit @junit
missing-tool         | missing | -    |                                   | --test-threads 1
demo-all             | demo    | -    |                                   | --test-threads 1
demo-json            | demo    | -    |                                   | --test-threads 1 --json
demo-junit           | demo    | -    |                                   | --test-threads 1 --junit @junit
demo-quiet           | demo    | -    |                                   | --test-threads 1 --quiet
demo-ignored         | demo    | -    |                                   | --test-threads 1 --ignored
demo-both-ignored    | demo    | -    |                                   | --ignored --include-ignored
EOF
)

differences=0
compared=0
while IFS='|' read -r name which tool environment arguments; do
  name=$(echo $name)
  which=$(echo $which)
  tool=$(echo $tool)
  read -r -a arg_words <<<"$arguments"
  for side in base new; do
    read -r -a env_words <<<"$environment"
    if [[ $side == base ]]; then build_dir=$base_build src_dir=$base_src; else build_dir=$new_build src_dir=$root; fi
    out="$work/out/$name/$side"
    rm -rf "$out"
    mkdir -p "$out/scratch"
    if [[ $tool != - ]]; then
      printf "$([[ $tool == good ]] && echo "$good_prompt" || echo "$bad_prompt")" >"$out/scratch/tool-stdout"
      env_words+=("MG_FAKE_TOOL_STDOUT=$(host_path "$out/scratch/tool-stdout")")
    fi
    args=("${arg_words[@]/@junit/$(host_path "$out/scratch/report.xml")}")
    (cd "$out/scratch" && env "${env_words[@]}" "${runner[@]}" "$(program "$build_dir" "$which")" \
      "${args[@]}" >"$out/stdout.raw" 2>"$out/stderr.raw")
    echo "status $?" >"$out/status"
    for stream in stdout stderr; do
      normalise "$build_dir" "$src_dir" "$out/scratch" <"$out/$stream.raw" >"$out/$stream"
    done
    if [[ -f $out/scratch/report.xml ]]; then
      normalise "$build_dir" "$src_dir" "$out/scratch" <"$out/scratch/report.xml" >"$out/junit.xml"
    fi
  done
  compared=$((compared + 1))
  if ! diff -r -x scratch -x '*.raw' "$work/out/$name/base" "$work/out/$name/new" >"$work/out/$name.diff"; then
    differences=$((differences + 1))
    echo "--- $name differs:"
    cat "$work/out/$name.diff"
  fi
done <<<"$cases"

echo "compare-outputs: $compared cases, $differences differ ($preset, $base against the working tree)"
[[ $differences -eq 0 ]]
