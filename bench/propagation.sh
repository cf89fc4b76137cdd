#!/usr/bin/env bash
# The propagation benchmark's tables: for each case, depth and share of failing calls, each
# library's instructions per call (callgrind, counting RunCalls() and all below it), with this
# library's as a ratio to the best of its peers', and the same calls written with Fail() and the
# propagation macros (ours_macros) as a ratio to this library's written by hand; then, for each
# case and depth, each library's allocations per failing call: how many more calls to malloc and
# its kind callgrind saw when twice as many calls failed.
#
#   bench/propagation.sh [--check] [BUILD_DIR]   (build/propagation by default; configured and
#                                                 built here)
#
# With --check, it runs every cell once, natively, and only checks that each library's calls give
# what they should, as continuous integration does. Needs what tools/prerequisites.sh propagation
# installs, and Boost.LEAF's headers, which tools/boost-leaf.sh fetches into build/deps/boost-leaf
# where they are not there yet. Instruction counts are repeatable: the same binary gives the same
# tables.
set -euo pipefail
cd "$(dirname "$0")/.."

check=
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
source bench/callgrind_benchmarks.sh
program=$(built_benchmark "${1:-build/propagation}" propagation_benchmark)

libraries=(ours ours_macros std_expected absl llvm outcome leaf exceptions)
cases=(constant message constant-code user-id user-id-attached)
calls=1000

if [ -n "$check" ]; then
  for which in "${cases[@]}"; do
    for library in "${libraries[@]}"; do
      for depth in 8 32; do
        for percent in 0 2 50 100; do
          "$program" "$library" "$which" "$depth" "$percent" "$calls" >/dev/null
        done
      done
    done
  done
  echo "every library's calls gave what they should"
  exit 0
fi

# cell LIBRARY CASE DEPTH PERCENT [CALLS]: the instructions that callgrind counted in the calls
# of the cell, and the calls it saw to allocating functions.
cell() { callgrind_count "$program" "$1" "$2" "$3" "$4" "${5:-$calls}"; }

declare -A instructions=() allocations=()
for which in "${cases[@]}"; do
  for depth in 8 32; do
    for library in "${libraries[@]}"; do
      for percent in 0 2 50 100; do
        read -r counted allocs < <(cell "$library" "$which" "$depth" "$percent")
        key=$which.$depth.$percent.$library
        instructions[$key]=$(awk -v i="$counted" -v c="$calls" 'BEGIN { printf "%.1f", i / c }')
      done
      read -r counted twice < <(cell "$library" "$which" "$depth" 100 $((2 * calls)))
      allocations[$which.$depth.$library]=$(awk -v a="$allocs" -v b="$twice" -v c="$calls" \
        'BEGIN { printf "%.2f", (b - a) / c }')
    done
  done
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "Instructions per call"
printf '%-16s %5s %7s' case depth failing
for library in "${libraries[@]}"; do printf ' %12s' "$library"; done
printf ' %10s %12s\n' ours/best macros/ours
for which in "${cases[@]}"; do
  for depth in 8 32; do
    for percent in 0 2 50 100; do
      printf '%-16s %5s %6s%%' "$which" "$depth" "$percent"
      best=
      for library in "${libraries[@]}"; do
        value=${instructions[$which.$depth.$percent.$library]}
        printf ' %12s' "$value"
        if [ "${library%_macros}" != ours ] && { [ -z "$best" ] || awk -v x="$value" -v b="$best" \
            'BEGIN { exit !(x < b) }'; }; then
          best=$value
        fi
      done
      printf ' %10s %12s\n' "$(ratio "${instructions[$which.$depth.$percent.ours]}" "$best")" \
        "$(ratio "${instructions[$which.$depth.$percent.ours_macros]}" \
          "${instructions[$which.$depth.$percent.ours]}")"
    done
  done
done

echo
echo "Allocations per failing call"
printf '%-16s %5s' case depth
for library in "${libraries[@]}"; do printf ' %12s' "$library"; done
echo
for which in "${cases[@]}"; do
  for depth in 8 32; do
    printf '%-16s %5s' "$which" "$depth"
    for library in "${libraries[@]}"; do
      printf ' %12s' "${allocations[$which.$depth.$library]}"
    done
    echo
  done
done
