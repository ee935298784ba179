"""The commit of this project that a recipe pins, checked out in a scratch worktree of its own
below build/, so that the recipe's steps run against what that commit holds rather than against
the tree being checked. The worktree is removed when the check ends, also when it fails."""

import contextlib
import subprocess


def git(root, *args):
    return subprocess.run(["git", "-C", str(root), *args], capture_output=True, text=True)


@contextlib.contextmanager
def checkouts(checks, root, scratch, commits):
    """Yields {commit: path of its worktree} for each commit that this clone has; a commit that it
    has not fails its check and gets no entry."""
    places = {}
    try:
        for commit in sorted(set(c for c in commits if c)):
            where = scratch / f"pinned-{commit[:12]}"
            known = git(root, "cat-file", "-e", f"{commit}^{{commit}}").returncode == 0
            if not checks.expect(known, f"the pinned commit {commit[:12]} is in this clone",
                                 "a shallow clone lacks it: git fetch --unshallow"):
                continue
            # --force: a check killed before its cleanup left this path registered, and the next
            # check's start removed the directory.
            added = git(root, "worktree", "add", "--force", "--detach", str(where), commit)
            if checks.expect(added.returncode == 0, f"the pinned commit {commit[:12]} is checked out in {where}",
                             added.stderr):
                places[commit] = where
        yield places
    finally:
        for where in places.values():
            removed = git(root, "worktree", "remove", "--force", str(where))
            if removed.returncode != 0:
                checks.note(f"could not remove the worktree {where}: {removed.stderr.strip()}")
