#!/bin/sh
# A tool that is a wrapper script, as most real launchers and CI shims are, and starts children
# of its own. MG_WRAPPER_MODE says what it does after its first line:
#   hang           waits for a child that holds its standard output and error
#   fork-and-exit  exits 0, leaving such a child behind
#   close-and-run  closes its standard output and error, then waits for a child of its own
#   detach         exits 0, leaving a child behind on the null device
#   kill-group     exits 0, ending its whole process group as it goes (`trap 'kill 0' EXIT`)
#   set-terminal   sets the modes of its terminal (`stty sane </dev/tty`), then exits 0
#   read-terminal  reads a line from its terminal, then exits 0
#   stop           stops itself with SIGSTOP, then exits 0 once it is continued
#   signal-program sends SIGTERM to its parent, the review program, then waits for a child
#   pass-and-leave, pass-and-leave-stubborn
#                  leaves a child behind on the null device (one that ignores SIGTERM), then
#                  becomes the tool MG_WRAPPER_TOOL with the wrapper's arguments, so that its
#                  test case passes; these print no first line of their own
# Each child sleeps for a quarter of an hour. Once its children run it creates a file named after
# its process id in the directory MG_WRAPPER_STARTED, where that is set. Everything it starts
# inherits its environment, and with it the marker by which the tests find what is left running.
started() {
  if [ -n "$MG_WRAPPER_STARTED" ]; then : >"$MG_WRAPPER_STARTED/$$"; fi
}
case "$MG_WRAPPER_MODE" in
  pass-*) ;;
  *) echo "wrapper $MG_WRAPPER_MODE" ;;
esac
case "$MG_WRAPPER_MODE" in
  hang) sleep 900 & started; wait ;;
  fork-and-exit) sleep 900 & started; exit 0 ;;
  close-and-run) exec >/dev/null 2>&1; sleep 900 & started; wait ;;
  detach) sleep 900 >/dev/null 2>&1 & started; exit 0 ;;
  kill-group) trap 'kill 0' EXIT; started; exit 0 ;;
  set-terminal) started; stty sane </dev/tty; exit 0 ;;
  read-terminal) started; read -r line </dev/tty; exit 0 ;;
  stop) started; kill -STOP $$; echo "continued"; exit 0 ;;
  signal-program) sleep 900 & started; kill -TERM "$PPID"; wait ;;
  pass-and-leave) sleep 900 >/dev/null 2>&1 & started; exec "$MG_WRAPPER_TOOL" "$@" ;;
  pass-and-leave-stubborn)
    # Ignored before the child is made, so that it ignores SIGTERM from its first moment.
    trap '' TERM; sleep 900 >/dev/null 2>&1 & trap - TERM; started; exec "$MG_WRAPPER_TOOL" "$@" ;;
  *) echo "unknown mode" >&2; exit 100 ;;
esac
