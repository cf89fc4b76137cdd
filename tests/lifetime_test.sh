#!/usr/bin/env bash
# Compiles a file with clang's warnings for references that outlive what they refer to, and
# checks that they fire on exactly the lines the file marks "warns".
#
#   lifetime_test.sh CLANG INCLUDE_DIR FILE
set -euo pipefail

clang=$1
include=$2
file=$3

expected=$(grep -n '// warns' "$file" | cut -d: -f1 | tr '\n' ' ')
warned=$("$clang" -std=c++20 -fsyntax-only -Wdangling -Wdangling-gsl -I "$include" "$file" 2>&1 |
  grep -E "^[^:]*$(basename "$file"):[0-9]+:[0-9]+: warning: .*dangling" |
  cut -d: -f2 | sort -n | uniq | tr '\n' ' ')
if [ "$warned" != "$expected" ]; then
  echo "FAIL: warnings on lines [${warned}], expected on [${expected}]" >&2
  exit 1
fi
echo "warnings on lines ${warned}as expected"
