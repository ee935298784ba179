"""The check's results: one line per check as it ends, and the counts at the end."""

import sys


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = []

    def ok(self, what, detail=""):
        self.passed += 1
        print(f"ok: {what}" + (f" ({detail})" if detail else ""), flush=True)

    def fail(self, what, detail=""):
        self.failed.append(what)
        print(f"FAILED: {what}", flush=True)
        if detail:
            for line in detail.rstrip("\n").split("\n"):
                print(f"    {line}", flush=True)

    def expect(self, condition, what, detail=""):
        """Passes or fails `what` by `condition`; `detail` is shown only on a failure."""
        if condition:
            self.ok(what)
        else:
            self.fail(what, detail)
        return condition

    def note(self, text):
        print(f"    {text}", flush=True)

    def summary(self):
        print(f"total: {self.passed} passed, {len(self.failed)} failed", flush=True)
        if self.failed:
            print("failed checks:", file=sys.stderr)
            for what in self.failed:
                print(f"    {what}", file=sys.stderr)
        return 0 if not self.failed else 1
