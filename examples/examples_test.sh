#!/usr/bin/env bash
# Runs an example program on files made here, and checks what it writes to standard output and
# to standard error, and its exit status, for each outcome it tells apart.
#
#   examples_test.sh NAME PROGRAM WORK_DIR      (NAME: portcheck or batchsum)
set -euo pipefail
name=$1 program=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"

failures=0
# expect STATUS STDOUT STDERR ARGS...: the program run with ARGS gives exactly these.
expect() {
  local status=$1 out=$2 err=$3
  shift 3
  local got_status=0
  "$program" "$@" >stdout 2>stderr || got_status=$?
  if [ "$got_status" != "$status" ] || [ "$(cat stdout)" != "$out" ] || [ "$(cat stderr)" != "$err" ]; then
    echo "FAILED: $name $*"
    echo "  status $got_status (expected $status)"
    echo "  stdout: $(cat stdout) (expected: $out)"
    echo "  stderr: $(cat stderr) (expected: $err)"
    failures=$((failures + 1))
  fi
}

case $name in
portcheck)
  printf '# the service\nuser = app\nport = 8080\n' >good.conf
  printf '\nport = 80x\n' >bad.conf
  printf 'user app\n' >no-equals.conf
  printf 'user = app\n' >no-port.conf
  printf 'port = 70000\n' >out-of-range.conf
  printf 'port = 443\n' >locked.conf && chmod 000 locked.conf
  expect 0 "port 8080" "" good.conf
  expect 65 "" 'portcheck: bad.conf: port "80x" is no port (line 2)' bad.conf
  expect 65 "" 'portcheck: no-equals.conf: expected key = value (line 1)' no-equals.conf
  expect 65 "" 'portcheck: no-port.conf: no port' no-port.conf
  expect 65 "" 'portcheck: out-of-range.conf: port "70000" is no port (line 1)' out-of-range.conf
  expect 66 "" 'portcheck: reading missing.conf: open: No such file or directory' missing.conf
  expect 1 "" "portcheck: reading $PWD: read: Is a directory" "$PWD"
  expect 64 "" 'usage: portcheck FILE'
  # Permissions do not stop root.
  if [ "$(id -u)" -ne 0 ]; then
    expect 77 "" 'portcheck: reading locked.conf: open: Permission denied' locked.conf
  fi
  ;;
batchsum)
  printf '1\n2\n3\n' >a.txt
  printf '10\nx\n' >b.txt
  printf '99999999999999999999\n' >c.txt
  printf -- '-4\n' >d.txt
  # The text of std::stoll's exception is the standard library's: libstdc++ says "stoll", libc++
  # "stoll: out of range".
  out_of_range=stoll
  if grep -q "libc++.so" "$program"; then
    out_of_range="stoll: out of range"
  fi
  expect 0 "total 4" "" a.txt a.txt d.txt d.txt
  expect 1 "total 12" "3 of 5 files failed (1 missing, 1 with a line that is no number):
missing.txt: No such file or directory
b.txt: line 2: \"x\" is no number
c.txt: line 1: $out_of_range" a.txt b.txt missing.txt c.txt a.txt
  expect 64 "" "usage: batchsum FILE..."
  ;;
*)
  echo "unknown example: $name" >&2
  exit 2
  ;;
esac
[ "$failures" -eq 0 ] && echo "$name: every outcome as expected"
