# Sourced by the Wine scripts beside it: the environment every Windows program of the build runs
# in, and the prefix, made once (quietly) on first use.
export WINEDEBUG=-all
export WINEPREFIX="${MG_WINEPREFIX:-${HOME:-/tmp}/.cache/mossgate-review/wine}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Makes the prefix unless it is there. The first boot runs with a server of its own that is gone
# (its registry written to disk) before the lock is released, so that the next caller finds a
# whole prefix.
mg_wine_make_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot --init </dev/null >/dev/null 2>&1 || true
      wineserver --wait </dev/null >/dev/null 2>&1 || true
    fi
  ) 9>"$WINEPREFIX.lock"
}
