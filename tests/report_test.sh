#!/usr/bin/env bash
# End-to-end checks of the built program.
#
#   report_test.sh CHECK PROGRAM [LAUNCHER...]
#
# CHECK names one of the check_* functions below. LAUNCHER, if given, is the command that runs
# PROGRAM where it cannot run by itself (wine, for a Windows build). STRACE, NM and VALGRIND, if
# set, name the tools to use.
set -euo pipefail

check=$1
program=$2
shift 2
run=("$@" "$program")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expected="$work/expected"
printf 'Does ErrId found: true\nDoes ErrTest found: false\nDoes ErrId found: false\nDoes ErrTest found: true\n' >"$expected"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Checks that the program exited 0 and wrote nothing on standard error.
expect_clean_exit() {
  local status=$1
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
  [ ! -s "$work/stderr" ] || fail "wrote to standard error: $(head -c 200 "$work/stderr")"
}

expect_report() {
  local file=$1
  cmp "$expected" "$file" || fail "output differs from the 98-byte report: $(od -c "$file" | head -20)"
  [ "$(wc -c <"$file")" -eq 98 ] || fail "output is not 98 bytes"
}

check_file() {
  local status=0
  "${run[@]}" >"$work/out" 2>"$work/stderr" || status=$?
  expect_clean_exit "$status"
  expect_report "$work/out"
}

check_pipe() {
  local status
  set +o pipefail
  "${run[@]}" 2>"$work/stderr" | cat >"$work/out"
  status=${PIPESTATUS[0]}
  set -o pipefail
  expect_clean_exit "$status"
  expect_report "$work/out"
}

check_arguments() {
  local status=0
  "${run[@]}" --help -x "two words" '' >"$work/out" 2>"$work/stderr" || status=$?
  expect_clean_exit "$status"
  expect_report "$work/out"
}

check_closed_stdout() {
  local status=0
  "${run[@]}" >&- 2>"$work/stderr" || status=$?
  expect_clean_exit "$status"
}

check_full_device() {
  local status=0
  "${run[@]}" >/dev/full 2>"$work/stderr" || status=$?
  expect_clean_exit "$status"
}

# Standard output is a pipe whose reading end is already closed, so every write fails with a
# broken pipe. The broken-pipe signal is reset to its default first: a shell or test driver that
# ignores it would otherwise hide a program that dies of it.
check_broken_pipe() {
  local status=0 fifo="$work/fifo"
  mkfifo "$fifo"
  exec {keep_open}<>"$fifo"   # read-write, so that opening the writing end does not block
  exec {writer}>"$fifo"
  exec {keep_open}<&-         # now nobody can read
  env --default-signal=PIPE "${run[@]}" >&"$writer" 2>"$work/stderr" || status=$?
  exec {writer}>&-
  expect_clean_exit "$status"
}

# Every line leaves in a write of its own, whole, in order. Under a launcher the program's
# standard output may be another descriptor of the same file, so writes are told apart by what
# they carry. (LeakSanitizer cannot run under a tracer, so a sanitizer build leaves it out here.)
check_one_write_per_line() {
  local status=0
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "${STRACE:-strace}" -f -qq \
    -e trace=write,writev,pwrite64,pwritev,pwritev2 -e signal=none \
    -o "$work/trace" "${run[@]}" >"$work/out" 2>"$work/stderr" || status=$?
  expect_clean_exit "$status"
  expect_report "$work/out"
  grep -E '^([0-9]+ +)?[a-z0-9]+\([0-9]+, "[^"]*(Does|found|true|false)' "$work/trace" |
    sed -E 's/^([0-9]+ +)?([a-z0-9]+)\(([0-9]+), /\2(\3, /' >"$work/writes" || true
  if [ ${#run[@]} -gt 1 ]; then
    sed -i -E 's/^([a-z0-9]+)\([0-9]+, /\1(1, /' "$work/writes"
  fi
  printf '%s\n' \
    'write(1, "Does ErrId found: true\n", 23) = 23' \
    'write(1, "Does ErrTest found: false\n", 26) = 26' \
    'write(1, "Does ErrId found: false\n", 24) = 24' \
    'write(1, "Does ErrTest found: true\n", 25) = 25' >"$work/expected_writes"
  diff "$work/expected_writes" "$work/writes" || fail "writes differ from one per line"
}

# A whole run allocates nothing on the heap.
check_no_heap_allocation() {
  local status=0
  "${VALGRIND:-valgrind}" --log-file="$work/valgrind" "${run[@]}" >"$work/out" 2>"$work/stderr" || status=$?
  expect_clean_exit "$status"
  grep -q 'total heap usage: 0 allocs, 0 frees, 0 bytes allocated' "$work/valgrind" ||
    fail "the run allocated: $(grep 'heap usage' "$work/valgrind")"
}

# Nothing runs before main: the program has no dynamic initialisers.
check_no_dynamic_initialisers() {
  if "${NM:-nm}" -C "$program" | grep -E '_GLOBAL__sub_I|_GLOBAL__I_'; then
    fail "the program has dynamic initialisers"
  fi
}

"check_$check"
