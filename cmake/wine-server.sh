#!/bin/sh
# Starts or stops the one Wine server of the prefix that cmake/wine-run.sh uses (MG_WINEPREFIX).
#   start: makes the prefix if needed, starts a server that stays until stopped, and boots the
#          prefix, so that Wine's background processes (services.exe, winedevice.exe, ...) run
#          from now on. Every one of them has the null device as its standard input and output:
#          a background process that inherited a pipe of CTest's would hold it open, and CTest
#          would wait for it to end (until the server's last client was gone) before it took a
#          test's or a discovery's output as complete.
#   stop:  stops that server and waits until it is gone; Wine's background processes end with it.
# Only the server of this prefix is touched: wineserver -k stops the server of WINEPREFIX.
set -e
. "$(dirname "$0")/wine-prefix.sh"
case "${1-}" in
  start)
    mg_wine_make_prefix
    # A server that a program run by hand left behind would go away under the tests 60 s after
    # its last client: replace it by one that stays.
    if ! wineserver -p </dev/null >/dev/null 2>&1; then
      wineserver -k </dev/null >/dev/null 2>&1 || true
      wineserver -w </dev/null >/dev/null 2>&1 || true
      wineserver -p </dev/null >/dev/null 2>&1
    fi
    wine wineboot </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
