#!/usr/bin/env bash
# Single matches held against their peers in five layouts of the matching benchmark's code: its
# code shifted by 0, 16, 32 and 48 bytes (bench/layout_shift.cpp, linked first), and every
# function aligned to 64 bytes (-falign-functions=64). A goal met only in a lucky layout is not
# met: the script prints each goal's ratio in every layout, and fails if one is missed in any.
#
#   bench/layouts.sh [REPETITIONS]     (16 by default; the median of interleaved runs counts)
#
# Needs what the release preset needs. The builds land in build/layout-NAME.
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=${1:-16}
layouts=(shift-0 shift-16 shift-32 shift-48 align-64)
benchmarks='ErrorCodeEquality|StringViewEquality|ConditionMatchedByCategory|ConditionMissed'
benchmarks+='|ConditionMatchedByValue|ConditionMissedByValue'
benchmarks+='|ErrIdErrId|ErrTestErrTest|ErrIdErrTest|ErrTestErrId|ErrIdNamedErrTest'
benchmarks+='|MadeAtRunTimeErrId|UserKindOwnIs|OtherKindNoIs'

declare -A ratios=() goals=()
order=()
for layout in "${layouts[@]}"; do
  build=build/layout-$layout
  shift_bytes=0
  flags=""
  case $layout in
    shift-*) shift_bytes=${layout#shift-} ;;
    align-64) flags=-falign-functions=64 ;;
  esac
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS="$flags" \
    -DSENTINEL_BUILD_TESTS=OFF -DSENTINEL_BUILD_BENCHMARKS=ON \
    -DSENTINEL_LAYOUT_SHIFT="$shift_bytes" >/dev/null
  cmake --build "$build" --target matching_benchmark >/dev/null
  # The goals the benchmark prints after its table: "  NAME  PEER  RATIO  (at most GOAL)".
  while read -r name peer ratio _ _ goal _; do
    key="$name/$peer"
    if [ -z "${goals[$key]:-}" ]; then
      order+=("$key")
      goals[$key]=${goal%)}
    fi
    ratios[$key.$layout]=$ratio
  done < <("$build/matching_benchmark" --benchmark_filter="^($benchmarks)\$" \
             --benchmark_repetitions="$repetitions" 2>/dev/null |
           awk '/^Goals, as a ratio to the peer:/ { found = 1; next } found && NF >= 5')
done

missed=0
printf '%-48s %6s' "goal (a benchmark / its peer)" "most"
for layout in "${layouts[@]}"; do printf ' %9s' "$layout"; done
echo
for key in "${order[@]}"; do
  printf '%-48s %6s' "$key" "${goals[$key]}"
  for layout in "${layouts[@]}"; do
    ratio=${ratios[$key.$layout]:-?}
    mark=" "
    if [ "$ratio" = "?" ] || awk -v r="$ratio" -v g="${goals[$key]}" 'BEGIN { exit !(r > g) }'; then
      mark="!"
      missed=$((missed + 1))
    fi
    printf ' %8s%s' "$ratio" "$mark"
  done
  echo
done
if ((missed)); then
  echo "$missed goals missed (marked !)" >&2
  exit 1
fi
echo "every goal met in every layout"
