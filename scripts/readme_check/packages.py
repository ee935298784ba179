"""The `program` package group holds what build/release's program build reads from the system:
every header, library, compiler and CMake package it used belongs to a package of the group or to
one that the group's packages depend on."""

import os
import re
import subprocess


def command(args, cwd=None):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True, check=False).stdout


def group_packages(root, group):
    return command([str(root / "scripts/ensure-packages.sh"), "--list", group]).split()


def dependency_closure(packages):
    listing = command(["apt-cache", "depends", "--recurse", "--installed", "--no-recommends",
                       "--no-suggests", "--no-conflicts", "--no-breaks", "--no-replaces",
                       "--no-enhances", *packages])
    names = {line.strip("<> ").split(":")[0] for line in listing.split("\n")
             if line and not line.startswith(" ")}
    return names | set(packages)


def files_the_build_used(root, build):
    """Paths outside the tree: headers (Ninja's deps), what the link lines name, the tools and
    the CMake packages that the configure recorded."""
    used = set()
    for line in command(["ninja", "-C", str(build), "-t", "deps"]).split("\n"):
        path = line.strip()
        if path.startswith("/") and not path.startswith(str(root)):
            used.add(path)
    compiler = None
    for line in (build / "CMakeCache.txt").read_text().split("\n"):
        match = re.match(r"^(\w+):(FILEPATH|PATH|INTERNAL)=(/.*)$", line)
        if not match or match[3].startswith(str(root)):
            continue
        name, value = match[1], match[3]
        if name.endswith("_DIR") or name in ("CMAKE_CXX_COMPILER", "CMAKE_MAKE_PROGRAM",
                                             "CMAKE_COMMAND", "CMAKE_AR", "CMAKE_LINKER"):
            used.add(value)
        if name == "CMAKE_CXX_COMPILER":
            compiler = value
    for word in command(["ninja", "-C", str(build), "-t", "commands", "review", "mossgate"]).split():
        if word.startswith("/") and not word.startswith(str(root)) and word != compiler:
            used.add(word)
        elif word.startswith("-l") and compiler:
            found = command([compiler, f"-print-file-name=lib{word[2:]}.so"]).strip()
            if found.startswith("/"):
                used.add(found)
    return used


def owners_of(paths):
    """The package that holds each path, looked up in one dpkg-query call per form of the paths:
    as given, then with links resolved, then without the /usr that a merged /usr adds."""
    found = {}
    forms = [lambda p: p, os.path.realpath,
             lambda p: re.sub(r"^/usr(?=/lib|/bin|/sbin)", "", os.path.realpath(p))]
    for form in forms:
        left = {form(p): p for p in paths if p not in found}
        if not left:
            break
        for line in command(["dpkg-query", "-S", *left]).split("\n"):
            package, _, path = line.partition(": ")
            if path in left and left[path] not in found:
                found[left[path]] = package.split(",")[0].split(":")[0].strip()
    return found


def check_program_group(checks, root, packages=None):
    build = root / "build/release"
    packages = packages if packages is not None else group_packages(root, "program")
    closure = dependency_closure(packages)
    used = sorted(files_the_build_used(root, build))
    found = owners_of(used)
    owners = {}
    for path, package in found.items():
        owners.setdefault(package, []).append(path)
    unowned = [path for path in used if path not in found]
    outside = {p: paths for p, paths in owners.items() if p not in closure}
    summary = ", ".join(f"{p} ({len(paths)})" for p, paths in sorted(owners.items()))
    checks.expect(not outside and not unowned and owners,
                  "the program group holds what the program's build used",
                  "\n".join([f"{p}, not in the group or its dependencies: {paths[0]}"
                             for p, paths in sorted(outside.items())] +
                            [f"no package holds {path}" for path in unowned]))
    checks.note(f"group: {' '.join(packages)}; the build used files of: {summary}")
