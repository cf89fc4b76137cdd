#!/usr/bin/env bash
# A whole run of sentinel-match next to the smallest C program that prints the same report.
#
#   bench/whole_run.sh [BUILD_DIR] [--max-instruction-ratio RATIO]
#
# BUILD_DIR (build/release by default) holds both programs and the peak_rss helper. Prints, for
# each program and as a ratio of sentinel-match to the C program: instructions counted by
# callgrind over the whole run (start-up included), the median peak resident memory of 21 runs,
# and wall time with hyperfine where it is installed (it says so where it is not). With
# --max-instruction-ratio, fails when the instruction ratio exceeds RATIO: the count is
# repeatable, so it can gate a change, where memory and time cannot, and wall time is then not
# measured at all.
set -euo pipefail

build=build/release
max_ratio=
while (($#)); do
  case $1 in
    --max-instruction-ratio) max_ratio=$2; shift 2 ;;
    *) build=$1; shift ;;
  esac
done

program=$build/sentinel-match
reference=$build/reference-report
peak_rss=$build/peak_rss

command -v valgrind >/dev/null ||
  { echo "whole_run.sh needs valgrind: install Debian's valgrind package" >&2; exit 1; }
for built in "$program" "$reference" "$peak_rss"; do
  [ -x "$built" ] || { echo "whole_run.sh: no $built; build $build first" >&2; exit 1; }
done

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
    awk '/Collected :/ { print $NF }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

program_instructions=$(instructions "$program")
reference_instructions=$(instructions "$reference")
program_memory=$("$peak_rss" 21 "$program")
reference_memory=$("$peak_rss" 21 "$reference")
instruction_ratio=$(ratio "$program_instructions" "$reference_instructions")

printf '%-22s %14s %14s %8s\n' "" sentinel-match "C reference" ratio
printf '%-22s %14s %14s %8s\n' "instructions" "$program_instructions" "$reference_instructions" \
  "$instruction_ratio"
printf '%-22s %14s %14s %8s\n' "peak memory (KiB)" "$program_memory" "$reference_memory" \
  "$(ratio "$program_memory" "$reference_memory")"

if [ -z "$max_ratio" ]; then
  echo
  if command -v hyperfine >/dev/null; then
    hyperfine --shell=none --warmup 50 --runs 1000 --output=null \
      --command-name sentinel-match "$program" --command-name "C reference" "$reference"
  else
    echo "wall time not measured: it needs hyperfine (Debian's hyperfine package)"
  fi
fi

if [ -n "$max_ratio" ] && awk -v r="$instruction_ratio" -v m="$max_ratio" 'BEGIN { exit !(r > m) }'
then
  echo "FAIL: sentinel-match runs $instruction_ratio times the C program's instructions," \
    "above $max_ratio" >&2
  exit 1
fi
