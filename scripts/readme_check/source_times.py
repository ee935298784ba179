"""scripts/source-times.sh, which the recipes' `scripts/build.sh --restored-build` uses: after a
fresh checkout, a file whose content is the recorded one gets its recorded time back, and a
changed or new file keeps its own, as do the build trees."""

import os
import subprocess
import time

OLD = 1_000_000_000  # 2001: older than anything a checkout makes


def check_source_times(checks, root, scratch):
    tree = scratch / "source-times" / "tree"
    times_file = scratch / "source-times" / "times"
    files = {"same.cpp": "int a;\n", "dir/name with space.hpp": "#pragma once\n",
             "changed.cpp": "int b;\n", "build/release/x.o": "object\n"}
    for name, text in files.items():
        (tree / name).parent.mkdir(parents=True, exist_ok=True)
        (tree / name).write_text(text)
        os.utime(tree / name, (OLD, OLD))
    script = str(root / "scripts" / "source-times.sh")
    recorded = subprocess.run([script, "record", str(tree), str(times_file)],
                              capture_output=True, text=True)

    # A fresh checkout: every file new, one of them changed, one added.
    now = time.time()
    for name in files:
        os.utime(tree / name, (now, now))
    (tree / "changed.cpp").write_text("int c;\n")
    (tree / "added.cpp").write_text("int d;\n")
    restored = subprocess.run([script, "restore", str(tree), str(times_file)],
                              capture_output=True, text=True)

    times = {name: os.stat(tree / name).st_mtime for name in [*files, "added.cpp"]}
    expected = {"same.cpp": OLD, "dir/name with space.hpp": OLD}
    kept = ["changed.cpp", "added.cpp", "build/release/x.o"]
    checks.expect(recorded.returncode == 0 and restored.returncode == 0
                  and all(times[n] == t for n, t in expected.items())
                  and all(times[n] >= now - 1 for n in kept),
                  "scripts/source-times.sh gives unchanged files their recorded time back, and only them",
                  f"record: {recorded.returncode} {recorded.stderr}restore: {restored.returncode} "
                  f"{restored.stderr}times: {times}")
