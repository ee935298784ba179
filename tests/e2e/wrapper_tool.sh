#!/bin/sh
# A tool that is a wrapper script, as most real launchers and CI shims are, and starts children
# of its own. MG_WRAPPER_MODE says what it does after its first line:
#   hang           waits for a child that holds its standard output and error
#   fork-and-exit  exits 0, leaving such a child behind
#   close-and-run  closes its standard output and error, then waits for a child of its own
#   detach         exits 0, leaving a child behind on the null device
#   kill-group     exits 0, ending its whole process group as it goes (`trap 'kill 0' EXIT`)
# Each child sleeps for a quarter of an hour. Once its children run it creates a file named after
# its process id in the directory MG_WRAPPER_STARTED, where that is set. Everything it starts
# inherits its environment, and with it the marker by which the tests find what is left running.
started() {
  if [ -n "$MG_WRAPPER_STARTED" ]; then : >"$MG_WRAPPER_STARTED/$$"; fi
}
echo "wrapper $MG_WRAPPER_MODE"
case "$MG_WRAPPER_MODE" in
  hang) sleep 900 & started; wait ;;
  fork-and-exit) sleep 900 & started; exit 0 ;;
  close-and-run) exec >/dev/null 2>&1; sleep 900 & started; wait ;;
  detach) sleep 900 >/dev/null 2>&1 & started; exit 0 ;;
  kill-group) trap 'kill 0' EXIT; started; exit 0 ;;
  *) echo "unknown mode" >&2; exit 100 ;;
esac
