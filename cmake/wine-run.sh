#!/bin/sh
# Runs a Windows program under Wine with Wine's own diagnostics silenced, in a prefix of its own
# that is made once (quietly) on first use. Exit status and output are the program's.
set -e
. "$(dirname "$0")/wine-prefix.sh"
mg_wine_make_prefix
# When the test command runs the tests, it has started the prefix's server (cmake/wine-server.sh)
# and this does nothing. Run by hand, the program gets a server that stays 60 s after its last
# client, so that programs run one after another share it: without it each starts and stops its
# own, and one that connects while the last one's server is shutting down dies with a "wine
# client error".
wineserver -p60 </dev/null >/dev/null 2>&1 || true
exec wine "$@"
