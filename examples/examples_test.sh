#!/usr/bin/env bash
# Runs an example program on files made here, and checks what it writes to standard output and
# to standard error, and its exit status, for each outcome it tells apart.
#
#   examples_test.sh NAME PROGRAM WORK_DIR      (NAME: portcheck, batchsum or print_file)
set -euo pipefail
name=$1 program=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"

failures=0
# errno_of NAME: the number of an errno value and its text, as the programs print them.
errno_of() {
  perl -MErrno -e 'my $n = &{"Errno::$ARGV[0]"}; $! = $n; print "$n, \"$!\""' "$1"
}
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
print_file)
  printf 'first line\nsecond line\n' >text.txt
  expect 0 "first line
second line" "" text.txt
  expect 5 "Bad command line argument" ""
  expect 5 "Bad command line argument" "" text.txt text.txt
  expect 1 "" "File not found: missing.txt" missing.txt
  expect 2 "" "Failed to open text.txt/inner, errno=$(errno_of ENOTDIR)" text.txt/inner
  # A pipe cannot seek, so its size cannot be told.
  if [ "$(printf 'piped' | "$program" /dev/stdin 2>&1 >/dev/null)" != \
    "Failed to access /dev/stdin, errno=$(errno_of ESPIPE)" ]; then
    echo "FAILED: $name /dev/stdin from a pipe"
    failures=$((failures + 1))
  fi
  # A full device takes no output.
  if [ -w /dev/full ]; then
    got_status=0
    "$program" text.txt >/dev/full 2>stderr || got_status=$?
    if [ "$got_status" != 4 ] || [ "$(cat stderr)" != "Output error, errno=$(errno_of ENOSPC)" ]; then
      echo "FAILED: $name text.txt >/dev/full: status $got_status, stderr: $(cat stderr)"
      failures=$((failures + 1))
    fi
  fi
  # A directory opens, and on most file systems says it is as large as a file can be: the
  # buffer for it cannot be had, and what is thrown is the failure no handler names.
  got_status=0
  "$program" . >stdout 2>stderr || got_status=$?
  if [ "$got_status" = 6 ]; then
    if ! grep -q "^Unknown failure detected$" stderr || ! grep -q "sentinel::ExceptionError" stderr; then
      echo "FAILED: $name .: $(cat stderr)"
      failures=$((failures + 1))
    fi
  elif [ "$got_status" != 3 ]; then
    echo "FAILED: $name .: status $got_status, stderr: $(cat stderr)"
    failures=$((failures + 1))
  fi
  ;;
*)
  echo "unknown example: $name" >&2
  exit 2
  ;;
esac
[ "$failures" -eq 0 ] && echo "$name: every outcome as expected"
