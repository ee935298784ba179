"""The CI recipes (docs/ci.md): a GitHub Actions workflow and a GitLab CI job, each parsed as YAML and
its shell steps run here in order, in a workspace of their own, with the runner's part (the
checkouts, the cache, the uploads) played by this check. This project is checked out at the
commit that each recipe pins (see pinned.py), and the user's project is a workspace that holds
the tool under test, a copy of the stand-in built here."""

import glob
import os
import re
import shutil
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass

import yaml

from shell import run_bash

GITHUB_LABEL = ".github/workflows/"
GITLAB_LABEL = ".gitlab-ci.yml"
LABELS = (GITHUB_LABEL, GITLAB_LABEL)
# An action pinned by a full commit, with the release it stands for in a comment after it.
PINNED_USES = re.compile(r"^\s*-?\s*uses:\s*(?P<action>[\w.-]+/[\w.-]+)@(?P<ref>\S+)\s*(?P<comment>#.*)?$")
FULL_SHA = re.compile(r"^[0-9a-f]{40}$")
# Where the user's project, as this check plays it, holds the tool under test that its own step or
# variable names (the recipes' MOSSGATE_EXECUTABLE).
USER_TOOL = "bin/mossgate"
# The GitLab job's variable that names the commit its submodule mossgate-review/ must be at.
GITLAB_PIN = "MOSSGATE_REVIEW_COMMIT"
# An end-after limit for the integration tests: TEST_TIME_LIMITS's third field.
END_AFTER = re.compile(r"\bintegration=\d+:\d+:\d+\b")
CONDITIONS = {
    None: lambda failed: not failed,
    "success()": lambda failed: not failed,
    "always()": lambda failed: True,
    "failure()": lambda failed: failed,
}


@dataclass
class Recipe:
    block: object  # the document's code block
    document: dict  # its YAML
    pin: str  # the commit of this project that it takes, or "" when it names none


def recipes(checks, blocks):
    """The GitHub workflow and the GitLab file, parsed, each with the commit it pins ("" when none)."""
    github = [b for b in blocks if b.info == "yaml" and GITHUB_LABEL in b.label]
    gitlab = [b for b in blocks if b.info == "yaml" and GITLAB_LABEL in b.label]
    checks.expect(len(github) == 1, "the documents show one GitHub Actions workflow",
                  f"found {len(github)} yaml blocks labelled with a path under {GITHUB_LABEL}")
    checks.expect(len(gitlab) == 1, "the documents show one GitLab CI file",
                  f"found {len(gitlab)} yaml blocks labelled {GITLAB_LABEL}")
    found = []
    for blocks_of_kind, what, pin_of in ((github, "GitHub Actions workflow", github_pin),
                                          (gitlab, "GitLab CI file", gitlab_pin)):
        document = parse(checks, blocks_of_kind[0], what) if blocks_of_kind else None
        if document is None:
            found.append(None)
            continue
        pin = pin_of(document)
        checks.expect(bool(FULL_SHA.match(pin)), f"{blocks_of_kind[0].where()}: the {what} pins this project by a full commit",
                      f"pinned: {pin!r}")
        found.append(Recipe(blocks_of_kind[0], document, pin if FULL_SHA.match(pin) else ""))
    return found[0], found[1]


def github_pin(workflow):
    """The ref of the checkout step that puts this project at a path of its own."""
    for job in (workflow.get("jobs") or {}).values():
        for step in job.get("steps") or []:
            inputs = step.get("with") or {}
            if str(step.get("uses", "")).startswith("actions/checkout@") and inputs.get("path"):
                return str(inputs.get("ref", ""))
    return ""


def gitlab_pin(document):
    for job in document.values():
        if isinstance(job, dict) and "script" in job:
            return str((job.get("variables") or {}).get(GITLAB_PIN, ""))
    return ""


def expand(value, env):
    """$NAME and ${NAME} in a GitLab variable's value, from the variables before it, as GitLab
    expands them; an unknown name stays as written."""
    return re.sub(r"\$(?:\{(\w+)\}|(\w+))",
                  lambda m: env.get(m[1] or m[2], m[0]), value)


def place_user_tool(root, workspace):
    """The user's project holds its build of the tool under test; here a copy of the stand-in
    that the tree's own build made."""
    tool = workspace / USER_TOOL
    tool.parent.mkdir(parents=True, exist_ok=True)
    shutil.copy2(root / "build/release/bin/mossgate", tool)
    return tool


def check_end_after(checks, where, command, env):
    """The program's run ends a hung tool: --end-slow, with an end-after limit for its kind."""
    limits = env.get("TEST_TIME_LIMITS", "")
    checks.expect("--end-slow" in command and END_AFTER.search(limits),
                  f"{where}: the program runs with --end-slow and an end-after limit",
                  f"TEST_TIME_LIMITS={limits!r}; --end-slow {'given' if '--end-slow' in command else 'not given'}")


def parse(checks, block, what):
    try:
        document = yaml.safe_load(block.text)
    except yaml.YAMLError as error:
        checks.fail(f"{block.where()}: the {what} parses as YAML", str(error))
        return None
    checks.expect(isinstance(document, dict), f"{block.where()}: the {what} parses as YAML",
                  "its top level is not a mapping")
    return document if isinstance(document, dict) else None


def check_project_link(checks, workspace, path, root, where):
    """Puts this tree where the recipe checks it out or has it as a submodule."""
    place = workspace / path
    if place.exists() or place.is_symlink():
        checks.fail(f"{where}: {path} is checked out once", "two steps check out to the same place")
        return
    place.parent.mkdir(parents=True, exist_ok=True)
    place.symlink_to(root, target_is_directory=True)


def check_junit(checks, path, what, tool):
    """A report of passed tests, whose testsuite names `tool` as the tool under test."""
    try:
        tree = ElementTree.parse(path)
    except (OSError, ElementTree.ParseError) as error:
        checks.fail(what, f"{path}: {error}")
        return
    suites = [tree.getroot()] if tree.getroot().tag == "testsuite" else tree.getroot().findall("testsuite")
    cases = sum(len(s.findall("testcase")) for s in suites)
    failures = sum(int(s.get("failures", "0")) + int(s.get("errors", "0")) for s in suites)
    named = [p.get("value") for s in suites for p in s.findall("properties/property")
             if p.get("name") == "tool_under_test"]
    checks.expect(cases > 0 and failures == 0 and named == [str(tool)], what,
                  f"{path}: {cases} test cases, {failures} failures or errors; "
                  f"tool_under_test {named}, expected [{str(tool)!r}]")


def check_artifact_paths(checks, workspace, patterns, what):
    """Each pattern, relative to the workspace, names something that exists after the run."""
    for pattern in patterns:
        found = glob.glob(str(workspace / pattern))
        checks.expect(bool(found), f"{what}: {pattern} names what the run left",
                      f"nothing matches {workspace / pattern}")


def check_cache_paths(checks, workspace, paths, what):
    """The cached directory is there after the run and holds the record of its sources that
    `scripts/build.sh --restored-build` reads after a restore."""
    for path in paths:
        place = workspace / path
        checks.expect((place / "source-times").is_file(), f"{what}: {path} holds the build and its source-times",
                      f"{place}: {'no source-times there' if place.is_dir() else 'no such directory'}")


def check_scratch_roots(checks, workspace, env, where):
    """The run's scratch roots are below the workspace, where the artifacts are taken from."""
    tmpdir = env.get("TMPDIR", "")
    roots = glob.glob(os.path.join(tmpdir, "mg-review-int-*")) if tmpdir else []
    checks.expect(bool(roots) and tmpdir.startswith(str(workspace)),
                  f"{where}: the scratch roots are below the workspace",
                  f"TMPDIR of the run: {tmpdir!r}; scratch roots there: {len(roots)}")


def pinned_actions(checks, block):
    for n, line in enumerate(block.text.split("\n")):
        match = PINNED_USES.match(line)
        if not match:
            continue
        where = block.where(1 + n)
        checks.expect(FULL_SHA.match(match["ref"]) and (match["comment"] or "").startswith("# v"),
                      f"{where}: {match['action']} is pinned by a full commit, its release in a comment",
                      line.strip())


def read_github_env(path):
    """The assignments that a step appended to $GITHUB_ENV: NAME=value and NAME<<DELIMITER."""
    found = {}
    lines = path.read_text().split("\n") if path.exists() else []
    i = 0
    while i < len(lines):
        name, heredoc, delimiter = lines[i].partition("<<")
        if heredoc and "=" not in name:
            end = lines.index(delimiter, i + 1) if delimiter in lines[i + 1:] else len(lines)
            found[name] = "\n".join(lines[i + 1:end])
            i = end + 1
            continue
        name, equals, value = lines[i].partition("=")
        if equals:
            found[name] = value
        i += 1
    path.unlink(missing_ok=True)
    return found


def check_github_triggers(checks, block, workflow, job):
    """Pull requests, and pushes to the default branch only, so that a pull request's push runs
    once; read-only contents; one run at a time per ref; a job timeout."""
    on = workflow.get("on", workflow.get(True)) or {}
    push = on.get("push") if isinstance(on, dict) else None
    checks.expect(isinstance(on, dict) and "pull_request" in on and isinstance(push, dict)
                  and push.get("branches"),
                  f"{block.where()}: the workflow runs on pull_request and on pushes to named branches",
                  f"on: {on!r}")
    checks.expect(workflow.get("permissions") == {"contents": "read"},
                  f"{block.where()}: the workflow's token only reads contents",
                  f"permissions: {workflow.get('permissions')!r}")
    group = str((workflow.get("concurrency") or {}).get("group", ""))
    checks.expect("github.ref" in group, f"{block.where()}: one run at a time per ref (concurrency)",
                  f"concurrency: {workflow.get('concurrency')!r}")
    checks.expect(isinstance(job.get("timeout-minutes"), int),
                  f"{block.where()}: the job has a timeout", f"timeout-minutes: {job.get('timeout-minutes')!r}")


def run_github(checks, recipe, tree, root, scratch, base_env):
    """The workflow's one job: its run steps in order, with GitHub's conditions and defaults,
    this project checked out at `tree` (the recipe's pinned commit)."""
    block, workflow = recipe.block, recipe.document
    jobs = workflow.get("jobs") or {}
    if not checks.expect(("on" in workflow or True in workflow) and len(jobs) == 1,
                         f"{block.where()}: the workflow has its triggers and one job",
                         f"jobs: {list(jobs)}"):
        return
    name, job = next(iter(jobs.items()))
    check_github_triggers(checks, block, workflow, job)
    pinned_actions(checks, block)
    workspace = scratch / "github"
    workspace.mkdir(parents=True)
    github_env = scratch / "github-env"
    env = dict(base_env)
    env.update({"CI": "true", "GITHUB_ACTIONS": "true", "GITHUB_WORKSPACE": str(workspace)})
    env.update({k: str(v) for k, v in (job.get("env") or {}).items()})
    failed = False
    uploads = []
    program_run = None
    for n, step in enumerate(job.get("steps") or [], start=1):
        label = step.get("name") or step.get("uses", "").split("@")[0] or f"step {n}"
        where = f"{block.where()} job {name}, step {n} ({label})"
        condition = step.get("if")
        if condition not in CONDITIONS:
            checks.fail(f"{where}: a condition this check can judge", f"if: {condition}")
            failed = True
            continue
        if "uses" in step:
            action = step["uses"].split("@")[0]
            inputs = step.get("with") or {}
            if action == "actions/checkout" and inputs.get("path"):
                check_project_link(checks, workspace, inputs["path"], tree, where)
                checks.note(f"{where}: {tree} stands for {inputs.get('repository')}")
            elif action == "actions/checkout":
                place_user_tool(root, workspace)
                checks.note(f"{where}: your project; here a workspace with the tool under test at {USER_TOOL}")
            elif action == "actions/cache":
                uploads.append(("cache", where, str(inputs.get("path", "")).split("\n")))
                checks.note(f"{where}: nothing is restored here")
            elif action == "actions/upload-artifact":
                uploads.append(("artifact" if CONDITIONS[condition](failed) else "artifact, on a failure",
                                where, str(inputs.get("path", "")).split("\n")))
            else:
                checks.fail(f"{where}: an action this check can play", action)
            continue
        if not CONDITIONS[condition](failed):
            checks.note(f"{where}: not run (if: {condition})")
            continue
        step_env = dict(env, GITHUB_ENV=str(github_env))
        step_env.update({k: str(v) for k, v in (step.get("env") or {}).items()})
        # GitHub's default for run steps on Linux: bash -e {0}.
        ran = run_bash(step["run"], workspace, step_env, options=("-e",))
        if not checks.expect(ran.status == 0, f"{where} runs as written",
                             f"exit status {ran.status}\n{ran.tail()}"):
            failed = True
        checks.note(f"{where}: {ran.seconds:.1f} s")
        # What a step appends to $GITHUB_ENV is in the environment of the steps after it.
        env.update(read_github_env(github_env))
        # The scratch roots and the report come from the step that runs the program.
        match = re.search(r"TMPDIR=\"?\$(?:GITHUB_WORKSPACE|PWD)(/[^\" ]*)\"?", step["run"])
        if match:
            program_run = where
            check_end_after(checks, where, step["run"], step_env)
            check_scratch_roots(checks, workspace, dict(step_env, TMPDIR=str(workspace) + match[1]), where)
    checks.expect(program_run is not None,
                  f"{block.where()}: a step runs the program with TMPDIR below the workspace")
    for kind, where, paths in uploads:
        patterns = [p for p in paths if p.strip()]
        if kind == "cache":
            check_cache_paths(checks, workspace, patterns, f"{where} (cache)")
            continue
        check_artifact_paths(checks, workspace, patterns, f"{where} ({kind})")
        for pattern in patterns:
            if pattern.endswith(".xml") and kind == "artifact":
                check_junit(checks, workspace / pattern,
                            f"{where}: {pattern} is a JUnit report of passed tests of the tool that your step named",
                            workspace / USER_TOOL)


def run_gitlab(checks, recipe, tree, root, scratch, base_env):
    """The job: its script in one shell as GitLab's runner does, then its artifacts and cache,
    with the submodule mossgate-review/ at `tree` (the recipe's pinned commit)."""
    block, document = recipe.block, recipe.document
    jobs = {k: v for k, v in document.items() if isinstance(v, dict) and "script" in v}
    if not checks.expect(len(jobs) == 1, f"{block.where()}: the file has one job",
                         f"jobs: {list(jobs)}"):
        return
    name, job = next(iter(jobs.items()))
    where = f"{block.where()} job {name}"
    variables = {k: str(v) for k, v in (job.get("variables") or {}).items()}
    checks.expect(job.get("timeout") and job.get("interruptible") is True and job.get("rules"),
                  f"{where}: the job has a timeout, rules and is interruptible",
                  f"timeout: {job.get('timeout')!r}; interruptible: {job.get('interruptible')!r}; "
                  f"rules: {job.get('rules')!r}")
    workspace = scratch / "gitlab"
    workspace.mkdir(parents=True)
    place_user_tool(root, workspace)
    checks.note(f"{where}: your project; here a workspace with the tool under test at {USER_TOOL}")
    if variables.get("GIT_SUBMODULE_STRATEGY") in ("normal", "recursive"):
        check_project_link(checks, workspace, "mossgate-review", tree, where)
        checks.note(f"{where}: {tree} stands for the submodule mossgate-review/")
    env = dict(base_env)
    env.update({"CI": "true", "CI_PROJECT_DIR": str(workspace)})
    for key, value in variables.items():
        env[key] = expand(value, env)
    script = job.get("before_script", []) + job["script"]
    if not checks.expect(all(isinstance(line, str) for line in script),
                         f"{where}: the script is a list of commands", repr(script)):
        return
    # GitLab's runner runs the lines in one bash with errexit and pipefail.
    ran = run_bash("\n".join(script), workspace, env)
    checks.expect(ran.status == 0, f"{where}: the script runs as written",
                  f"exit status {ran.status}\n{ran.tail()}")
    checks.note(f"{where}: the script took {ran.seconds:.1f} s")
    match = re.search(r"TMPDIR=\"?\$(?:CI_PROJECT_DIR|PWD)(/[^\" ]*)\"?", "\n".join(script))
    if checks.expect(bool(match), f"{where}: the program's run sets TMPDIR below the project directory"):
        check_end_after(checks, where, "\n".join(script), env)
        check_scratch_roots(checks, workspace, dict(env, TMPDIR=str(workspace) + match[1]), where)
    artifacts = job.get("artifacts") or {}
    junit = (artifacts.get("reports") or {}).get("junit")
    if checks.expect(bool(junit), f"{where}: artifacts:reports:junit names the report"):
        for report in [junit] if isinstance(junit, str) else junit:
            check_junit(checks, workspace / report,
                        f"{where}: {report} is a JUnit report of passed tests of the tool that the job's variables name",
                        workspace / USER_TOOL)
    check_artifact_paths(checks, workspace, artifacts.get("paths") or [], f"{where} (artifacts)")
    check_cache_paths(checks, workspace, (job.get("cache") or {}).get("paths") or [], f"{where} (cache)")
