#!/usr/bin/env bash
# Runs PROGRAM, and passes when it exits with STATUS.
#
#   exits_with.sh STATUS PROGRAM [ARGS...]
status=$1
shift
"$@"
got=$?
[ "$got" -eq "$status" ] || { echo "exits_with: $1 exited $got, not $status" >&2; exit 1; }
