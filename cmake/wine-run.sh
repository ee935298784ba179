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
exec wine "$@"
