"""Runs a piece of shell text the way a user's shell or a CI runner would, and keeps what it printed."""

import os
import subprocess
import time
from dataclasses import dataclass


@dataclass
class Ran:
    status: int
    stdout: str
    stderr: str
    seconds: float

    def tail(self, lines=30):
        text = self.stdout + ("\n--- standard error ---\n" + self.stderr if self.stderr else "")
        return "\n".join(text.rstrip("\n").split("\n")[-lines:])


def run_bash(text, cwd, env, options=("-e", "-o", "pipefail"), timeout=600):
    """Runs `text` with bash --noprofile --norc and the given options, in `cwd`, with exactly `env`."""
    started = time.monotonic()
    try:
        done = subprocess.run(["bash", "--noprofile", "--norc", *options, "-c", text],
                              cwd=cwd, env=env, capture_output=True, text=True,
                              errors="replace", timeout=timeout)
        status, out, err = done.returncode, done.stdout, done.stderr
    except subprocess.TimeoutExpired as expired:
        status = -1
        out = (expired.stdout or b"").decode(errors="replace") if isinstance(expired.stdout, bytes) else (expired.stdout or "")
        err = f"timed out after {timeout} s"
    return Ran(status, out, err, time.monotonic() - started)


def base_environment(tmpdir):
    """The caller's environment with TMPDIR moved to the check's own directory, so that nothing
    the commands do (scratch roots, `rm -rf "$TMPDIR"/...`) touches the shared one."""
    env = dict(os.environ)
    env["TMPDIR"] = str(tmpdir)
    # Whatever the caller chose for the tool under test, the README's commands start from none.
    env.pop("MOSSGATE_EXECUTABLE", None)
    return env
