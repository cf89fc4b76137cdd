#!/usr/bin/env bash
# The logging forms' table (docs/performance.md): instructions per call of each form of a chain
# of ten errors, and of making an error with stack traces off and on, counted by callgrind in
# RunCalls() and all below it, as the difference between CALLS calls and twice as many.
#
#   bench/logging_forms.sh [--check] [BUILD_DIR]   (build/release by default, built here)
#
# With --check, it runs every cell once, natively, and only checks that each gives something.
set -euo pipefail
cd "$(dirname "$0")/.."

check=
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
source bench/callgrind_benchmarks.sh
build=${1:-build/release}
cmake --build "$build" --target logging_forms_benchmark >/dev/null
program=$build/logging_forms_benchmark
cells=(verbose visit fmt-verbose fmt attributes json-text nlohmann make-off make-on describe-off
  describe-on)
calls=1000

if [ -n "$check" ]; then
  for cell in "${cells[@]}"; do
    "$program" "$cell" 10 >/dev/null
  done
  echo "every cell gave what it should"
  exit 0
fi

verbose=
printf '| %-14s | %12s | %8s |\n' Cell Instructions 'Verbose=1'
for cell in "${cells[@]}"; do
  read -r once _ < <(callgrind_count "$program" "$cell" "$calls")
  read -r twice _ < <(callgrind_count "$program" "$cell" $((2 * calls)))
  per_call=$(((twice - once) / calls))
  [ -n "$verbose" ] || verbose=$per_call
  printf '| %-14s | %12s | %8s |\n' "$cell" "$per_call" \
    "$(awk -v a="$per_call" -v b="$verbose" 'BEGIN { printf "%.2f", a / b }')"
done
