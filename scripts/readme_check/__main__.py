"""The README check: every shell block of README.md and of the documents it points to for
reference (DOCUMENTS) runs as written, in that order, after the README's main command
(scripts/run.sh), a block that shows a file of the tree shows it as it is, the README stays a
front door of at most README_LINES lines, the two CI recipes (in docs/ci.md) parse and their
steps run here in order, at the commit of this project that each pins
(checked out in a scratch worktree), scripts/run.sh names and switches the tool
under test, the recipes' cache is reused only where the sources are unchanged, and the `program`
package group holds what the program's build uses.
Usage: python3 -B scripts/readme_check   (from anywhere; -B leaves no compiled files in the tree)
Prints one line per check and "total: N passed, M failed"; exits 1 when a check fails."""

import pathlib
import shutil
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import markdown  # noqa: E402
import packages  # noqa: E402
import pinned  # noqa: E402
import readme_blocks  # noqa: E402
import recipes  # noqa: E402
import run_script  # noqa: E402
import source_times  # noqa: E402
from checks import Checks  # noqa: E402
from shell import base_environment  # noqa: E402

MAIN_COMMAND = "scripts/run.sh\n"
# The README, then the documents whose commands and shown files it checks, in the order they run.
DOCUMENTS = ("README.md", "docs/failures.md", "docs/ci.md", "docs/install.md", "docs/harness.md",
             "docs/development.md")
README_LINES = 150


def main():
    started = time.monotonic()
    root = pathlib.Path(__file__).resolve().parents[2]
    scratch = root / "build" / "readme-check"
    shutil.rmtree(scratch, ignore_errors=True)
    (scratch / "tmp").mkdir(parents=True)
    env = base_environment(scratch / "tmp")
    checks = Checks()

    readme = (root / "README.md").read_text()
    checks.expect(readme.count("\n") <= README_LINES, f"README.md is at most {README_LINES} lines",
                  f"it has {readme.count(chr(10))}; the reference belongs in docs/")
    blocks = [block for document in DOCUMENTS
              for block in markdown.fenced_blocks((root / document).read_text(), document)]
    shell = readme_blocks.shell_blocks(blocks)
    if not checks.expect(shell and shell[0].text == MAIN_COMMAND,
                         "the README's first shell block is its main command, scripts/run.sh",
                         f"first shell block: {shell[0].text if shell else None!r}"):
        return checks.summary()
    readme_blocks.check_shown_files(checks, blocks, root, recipes.LABELS)
    # The commands install into "$HOME/.local" as a user's would: here a home of the check's own.
    home = scratch / "home"
    home.mkdir()
    skipped = readme_blocks.run_shell_blocks(checks, blocks, root, dict(env, HOME=str(home)))
    checks.note(f"{len(shell) - skipped} of {len(shell)} shell blocks run, {skipped} marked as not run")

    run_script.check_run_script(checks, root, scratch, env)

    github, gitlab = recipes.recipes(checks, blocks)
    with pinned.checkouts(checks, root, scratch, [r.pin for r in (github, gitlab) if r]) as trees:
        if github and github.pin in trees:
            recipes.run_github(checks, github, trees[github.pin], root, scratch, env)
        if gitlab and gitlab.pin in trees:
            recipes.run_gitlab(checks, gitlab, trees[gitlab.pin], root, scratch, env)

    source_times.check_source_times(checks, root, scratch)
    packages.check_program_group(checks, root)
    checks.note(f"the README check took {time.monotonic() - started:.0f} s")
    return checks.summary()


sys.exit(main())
