#!/usr/bin/env bash
# The newer calls' benchmark table: for each cell, this library's instructions and allocations
# per call and its peer's, counted by callgrind in RunCalls() and all below it, and ours as a
# ratio to the peer beside the goal. Both figures are the difference between a run of CALLS
# calls and one of twice as many, divided by CALLS, so that what is done once is left out.
#
#   bench/newer_calls.sh [--check] [BUILD_DIR]   (build/propagation by default, which
#                                                 bench/propagation.sh configures; built here)
#
# With --check, it runs every cell once, natively, and only checks that the calls give what
# they should, as continuous integration does. Needs what the propagation benchmark needs.
set -euo pipefail
cd "$(dirname "$0")/.."

check=
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
source bench/callgrind_benchmarks.sh
program=$(built_benchmark "${1:-build/propagation}" newer_calls_benchmark)

# Each cell, the peer it is held against, and the goals: the most of the peer's instructions
# that ours may take, and the most allocations per call (- for none).
cells=(
  "attach-describe:Boost.LEAF, e_message and e_user_id:1.3:2"
  "attach-constant:Boost.LEAF, on_error(e_user_id):2.0:1"
  "verbose:LLVM, toString() of joinErrors():1.0:2"
  "exception:Describe(kFailed, what()) by hand:1.15:-"
)
calls=1000

if [ -n "$check" ]; then
  for entry in "${cells[@]}"; do
    for library in ours peer; do
      "$program" "$library" "${entry%%:*}" 10 >/dev/null
    done
  done
  echo "every cell's calls gave what they should"
  exit 0
fi

# per_call LIBRARY CELL: instructions and allocations per call. Callgrind counts calls to malloc
# outside RunCalls() too: what making the cell ready allocates is counted alone, and left out.
per_call() {
  local once twice once_allocs twice_allocs ignored once_ready twice_ready
  read -r once once_allocs < <(callgrind_count "$program" "$1" "$2" "$calls")
  read -r twice twice_allocs < <(callgrind_count "$program" "$1" "$2" $((2 * calls)))
  read -r ignored once_ready < <(callgrind_count "$program" "$1" "$2" "$calls" --prepare-only)
  read -r ignored twice_ready < <(callgrind_count "$program" "$1" "$2" $((2 * calls)) \
    --prepare-only)
  awk -v a="$once" -v b="$twice" -v x="$once_allocs" -v y="$twice_allocs" -v c="$calls" \
    -v p="$once_ready" -v q="$twice_ready" \
    'BEGIN { printf "%.1f %.2f\n", (b - a) / c, ((y - x) - (q - p)) / c }'
}

printf '%-16s %12s %12s %8s %6s %12s %12s %6s  %s\n' cell ours peer ratio goal \
  "ours allocs" "peer allocs" goal peer
failed=0
for entry in "${cells[@]}"; do
  IFS=: read -r cell peer goal most_allocs <<<"$entry"
  read -r ours ours_allocs < <(per_call ours "$cell")
  read -r theirs their_allocs < <(per_call peer "$cell")
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
  mark=
  if awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r > g) }' ||
      { [ "$most_allocs" != - ] &&
        awk -v a="$ours_allocs" -v m="$most_allocs" 'BEGIN { exit !(a > m) }'; }; then
    mark="  MISSED"
    failed=1
  fi
  printf '%-16s %12s %12s %8s %6s %12s %12s %6s  %s%s\n' "$cell" "$ours" "$theirs" "$ratio" \
    "$goal" "$ours_allocs" "$their_allocs" "$most_allocs" "$peer" "$mark"
done
exit "$failed"
