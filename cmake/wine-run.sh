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
# Without address-space randomisation, a personality that every program this one starts inherits.
# A new Wine process maps the shared user data at a fixed address, and with randomisation another
# mapping was now and then there first: the start failed ("wine: failed to map the shared user
# data: c0000018"), which the starting program sees as ERROR_INTERNAL_ERROR ("run binary: Internal
# error."), twice in about 8000 starts; without it, in none of 5760. Where the personality cannot
# be set, the program runs as it is.
if setarch "$(uname -m)" -R true </dev/null >/dev/null 2>&1; then
  exec setarch "$(uname -m)" -R wine "$@"
fi
exec wine "$@"
