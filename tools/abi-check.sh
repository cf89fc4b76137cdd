#!/usr/bin/env bash
# Compares the ABI of the shared library, built from this tree, with the stored baseline of the
# major version (abi/sentinel-errors-1.abi), and fails on a change that breaks programs linked
# with the baseline: a removed or changed function, a changed type. Additions pass, and are
# listed. With --update, writes the baseline from this tree instead (for a new major version).
#
#   tools/abi-check.sh [--update]
#
# Uses libabigail (Debian's abigail-tools) on the library built by g++ with debug information,
# as the baseline was (with Debian 12's g++ 12): every type that an exported function reaches is
# compared, the standard library's too, so the check is made with the baseline's toolchain.
set -euo pipefail
cd "$(dirname "$0")/.."
baseline=abi/sentinel-errors-1.abi
work=build/abi-check

tools/prerequisites.sh abi
# The sources' directory is written as "." in the debug information, so that the ABI's record
# is the same wherever the tree is.
cmake -S . -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$PWD/=" -DBUILD_SHARED_LIBS=ON -DSENTINEL_BUILD_PROGRAM=OFF -DBUILD_TESTING=OFF -DSENTINEL_INSTALL=OFF \
  >/dev/null
cmake --build "$work" >/dev/null
# The one just built: a build of an earlier version leaves its own beside it.
library=$(find "$work/src" -name 'libsentinel_errors.so.*.*' -type f -printf '%T@ %p\n' |
  sort -n | tail -n 1 | cut -d' ' -f2-)
abidw --no-corpus-path --out-file "$work/current.abi" "$library"

if [ "${1:-}" = --update ]; then
  cp "$work/current.abi" "$baseline"
  echo "abi-check: wrote $baseline"
  exit 0
fi
status=0
abidiff "$baseline" "$work/current.abi" >"$work/report.txt" || status=$?
cat "$work/report.txt"
# abidiff's status is a set of bits: 1 an error, 2 a wrong use, 4 a change, 8 one that is known
# to be incompatible. A change is allowed only where it adds: nothing removed, nothing changed.
changed=$(grep -E '^(Functions|Variables) changes summary:' "$work/report.txt" |
  grep -vE 'summary: 0 Removed(, 0 Changed)?( \([0-9]+ filtered out\))?, [0-9]+ Added' || true)
if ((status & 3)); then
  echo "abi-check: abidiff failed ($status)" >&2
  exit 1
elif ((status & 8)) || { ((status & 4)) && [ -n "$changed" ]; }; then
  echo "abi-check: the library's ABI is not $baseline's (above): a removed or changed function," \
    "variable or type breaks programs linked with it" >&2
  exit 1
elif ((status & 4)); then
  echo "abi-check: the ABI adds to $baseline (above)"
else
  echo "abi-check: the ABI is $baseline's"
fi
