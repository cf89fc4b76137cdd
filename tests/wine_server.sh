#!/usr/bin/env bash
# Starts or stops the wine server that the Windows tests run under.
#
#   wine_server.sh start|stop
#
# WINEPREFIX names the prefix. Starting builds the prefix, which takes several seconds, and leaves
# a server that stays up for a minute after its last client, so that no test pays for starting one.
set -euo pipefail

case $1 in
  start)
    mkdir -p "$WINEPREFIX"
    log="$WINEPREFIX/start.log"
    # The server and wine's own services outlive this script. None of them may hold on to its
    # output, or CTest waits for them to end.
    wineserver -p60 </dev/null >"$log" 2>&1
    wineboot --init </dev/null >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }
    ;;
  stop)
    wineserver --kill
    ;;
esac
