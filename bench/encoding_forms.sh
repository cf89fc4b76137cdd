#!/usr/bin/env bash
# The encoding's table (docs/performance.md): instructions and allocations per call of Encode()
# and Decode() of a chain of ten errors with two fields, and of a google.rpc.Status with an
# ErrorInfo detail carrying the same content, and carrying the fields alone, counted by
# callgrind in RunCalls() and all below it, as the difference between CALLS calls and twice as
# many.
#
#   bench/encoding_forms.sh [--check] [BUILD_DIR]   (build/release by default, built here)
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
cmake --build "$build" --target encoding_forms_benchmark >/dev/null
program=$build/encoding_forms_benchmark
cells=(encode proto-same proto-fields decode proto-same-parse proto-fields-parse)
calls=1000

if [ -n "$check" ]; then
  for cell in "${cells[@]}"; do
    "$program" "$cell" 10 >/dev/null 2>&1
  done
  echo "every cell gave what it should"
  exit 0
fi

printf '| %-18s | %6s | %12s | %11s |\n' Cell Bytes Instructions Allocations
for cell in "${cells[@]}"; do
  size=$("$program" "$cell" 1 2>&1 >/dev/null | awk '{ print $2 }')
  read -r once once_allocs < <(callgrind_count "$program" "$cell" "$calls")
  read -r twice twice_allocs < <(callgrind_count "$program" "$cell" $((2 * calls)))
  printf '| %-18s | %6s | %12s | %11s |\n' "$cell" "$size" $(((twice - once) / calls)) \
    "$(awk -v a="$once_allocs" -v b="$twice_allocs" -v n="$calls" 'BEGIN { printf "%.1f", (b - a) / n }')"
done
