"""scripts/run.sh and the tool under test: it names the tool before the report, tests the tool
that MOSSGATE_EXECUTABLE names, returns to the stand-in without it, and refuses a relative path;
the built program refuses a run whose MOSSGATE_EXECUTABLE names another tool than its own."""

from shell import run_bash

FAKE_TOOL = """#!/bin/sh
# A tool under test that prints its arguments and fails, so that a report shows it ran.
echo "fake tool ran with: $*"
exit 3
"""


def tool_line(ran):
    lines = [line for line in ran.stderr.split("\n") if line.startswith("tool under test: ")]
    return lines[-1] if lines else None


def check_run_script(checks, root, scratch, env):
    stand_in = f"{root}/build/release/bin/mossgate"
    fake = scratch / "fake-tool" / "mossgate"
    fake.parent.mkdir(parents=True)
    fake.write_text(FAKE_TOOL)
    fake.chmod(0o755)

    ran = run_bash("scripts/run.sh --list", root, env)
    checks.expect(ran.status == 0 and tool_line(ran) == f"tool under test: {stand_in} (the stand-in built here)",
                  "scripts/run.sh names the stand-in as the tool under test, on standard error",
                  f"exit status {ran.status}; {tool_line(ran)!r}\n{ran.tail()}")

    ran = run_bash(f"MOSSGATE_EXECUTABLE={fake} scripts/run.sh prints", root, env)
    checks.expect(ran.status == 101 and tool_line(ran) == f"tool under test: {fake} (MOSSGATE_EXECUTABLE)"
                  and f"command line: {fake} review" in ran.stdout
                  and "fake tool ran with: review" in ran.stdout,
                  "MOSSGATE_EXECUTABLE=/abs/path scripts/run.sh tests that tool, and says so",
                  f"exit status {ran.status}; {tool_line(ran)!r}\n{ran.tail()}")

    ran = run_bash("MOSSGATE_EXECUTABLE=relative/mossgate scripts/run.sh --list", root, env)
    checks.expect(ran.status != 0
                  and "MOSSGATE_EXECUTABLE must be an absolute path, not 'relative/mossgate'" in ran.stderr
                  and not (root / "relative").exists(),
                  "a relative MOSSGATE_EXECUTABLE is refused when the build is configured",
                  f"exit status {ran.status}\n{ran.tail()}")

    ran = run_bash("scripts/run.sh prints", root, env)
    checks.expect(ran.status == 0 and tool_line(ran) == f"tool under test: {stand_in} (the stand-in built here)"
                  and "result: ok" in ran.stdout,
                  "a plain scripts/run.sh tests the stand-in again",
                  f"exit status {ran.status}; {tool_line(ran)!r}\n{ran.tail()}")

    ran = run_bash(f"MOSSGATE_EXECUTABLE={fake} build/release/bin/review", root, env)
    checks.expect(ran.status == 101 and ran.stdout == ""
                  and ran.stderr.startswith(f"error: MOSSGATE_EXECUTABLE names '{fake}', but this "
                                            f"program tests the tool it was built with, '{stand_in}'"),
                  "the built program refuses a MOSSGATE_EXECUTABLE that names another tool, before any test runs",
                  f"exit status {ran.status}\n{ran.tail()}")
