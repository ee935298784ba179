"""The shell blocks of the README and of its reference documents in docs/, run in order from the
source tree as a user pastes them, and their code blocks that show a file of the tree, held to
that file."""

import re

from shell import run_bash

SHELL_INFOS = {"sh", "bash", "shell"}
# The first line of a shell block that is shown but not run here, with the reason after the colon.
NOT_RUN = re.compile(r"^# not run by the README check: (?P<why>.+)$")
# A block shown as a whole file: its label ends with "`path`:"; as a part of one: "from `path`:".
# A path of the tree: names of letters, digits, '_' and '-', joined by '/' or '.' (a setting such
# as `A=1:2` or an option such as `--quiet` before a block is not one).
PATH = r"(?P<path>\.?[\w-]+(?:[./][\w-]+)+)"
WHOLE_FILE = re.compile(rf"`{PATH}`:$")
PART_OF_FILE = re.compile(rf"\b[Ff]rom `{PATH}`:$")
# A ctest selection that finds nothing ends with 0 unless told otherwise; as written it must find.
NO_TESTS = "No tests were found"
# The build trees that the main command makes; a block may also use one it makes itself.
MAIN_COMMAND_TREES = {"release"}
BUILD_TREE = re.compile(r"\bbuild/(?P<name>[\w.-]+)")
MADE_TREE = re.compile(r"\bmkdir\s+(?:-p\s+)?build/(?P<name>[\w.-]+)")


def shell_blocks(blocks):
    return [b for b in blocks if b.info in SHELL_INFOS]


def not_run_reason(block):
    first = block.text.split("\n", 1)[0]
    match = NOT_RUN.match(first)
    return match["why"] if match else None


def run_shell_blocks(checks, blocks, root, env):
    """Runs every shell block that is not marked, in the documents' order; returns how many were
    skipped."""
    skipped = 0
    for block in shell_blocks(blocks):
        why = not_run_reason(block)
        command = block.text.strip().split("\n")[-1]
        if why:
            skipped += 1
            checks.note(f"not run: {block.where()} `{command}` ({why})")
            continue
        what = f"{block.where()} runs as written: {' / '.join(block.text.strip().split(chr(10)))}"
        # Other phases of the test command leave more build trees here than a fresh clone has.
        foreign = {m["name"] for m in BUILD_TREE.finditer(block.text)} - MAIN_COMMAND_TREES \
            - {m["name"] for m in MADE_TREE.finditer(block.text)}
        if foreign:
            checks.fail(what, f"uses build/{', build/'.join(sorted(foreign))}, which scripts/run.sh "
                              "does not make")
            continue
        ran = run_bash(block.text, root, env)
        if ran.status != 0:
            checks.fail(what, f"exit status {ran.status}\n{ran.tail()}")
        elif NO_TESTS in ran.stdout + ran.stderr:
            checks.fail(what, f"ctest found no tests\n{ran.tail()}")
        else:
            checks.ok(what, f"{ran.seconds:.1f} s")
    return skipped


def check_shown_files(checks, blocks, root, recipe_labels):
    """A block labelled with a path of the tree shows that file (or a run of its lines) as it is."""
    for block in blocks:
        if block.info in SHELL_INFOS or any(label in block.label for label in recipe_labels):
            continue
        part = PART_OF_FILE.search(block.label)
        whole = None if part else WHOLE_FILE.search(block.label)
        if not (part or whole):
            continue
        path = (part or whole)["path"]
        file = root / path
        if not file.is_file():
            checks.fail(f"{block.where()} shows {path}", "no such file in the tree")
            continue
        text = file.read_text()
        if whole:
            checks.expect(text == block.text, f"{block.where()} shows {path} as it is",
                          first_difference(block.text, text))
        else:
            checks.expect(block.text in text, f"{block.where()} shows lines of {path} as they are",
                          first_difference(block.text, text))


def first_difference(shown, actual):
    actual_lines = actual.split("\n")
    for line in shown.split("\n"):
        if line not in actual_lines:
            return f"shown but not in the file: {line!r}"
    return "every shown line is in the file, but not as one run of lines (or not the whole file)"
