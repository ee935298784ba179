#!/bin/sh
# Runs a Windows program under Wine with Wine's own diagnostics silenced, in a prefix of its own
# that is made once (quietly) on first use. Exit status and output are the program's.
set -e
export WINEDEBUG=-all
export WINEPREFIX="${MG_WINEPREFIX:-${HOME:-/tmp}/.cache/mossgate-review/wine}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot --init >/dev/null 2>&1 || true
      wineserver --wait >/dev/null 2>&1 || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# One wineserver for a whole test run: without it each program starts and stops its own, and a
# program that connects while the last one's server is shutting down dies with a "wine client
# error". The server stays 60 s after its last client; when one is running this does nothing.
wineserver -p60 >/dev/null 2>&1 || true
exec wine "$@"
