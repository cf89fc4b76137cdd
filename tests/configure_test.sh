#!/usr/bin/env bash
# Configures the project from scratch on what looks like a machine without GoogleTest, fmt,
# nlohmann/json and gRPC: with the tests left to follow BUILD_TESTING, configure succeeds, says what is
# missing and leaves the tests out; with SENTINEL_BUILD_TESTS=ON, it stops.
#
#   configure_test.sh SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER
set -euo pipefail
source_dir=$1 work=$2 generator=$3 compiler=$4
rm -rf "$work" && mkdir -p "$work"
fail() { echo "configure_test: $*" >&2; exit 1; }
without_googletest=(-G "$generator" -DCMAKE_CXX_COMPILER="$compiler"
  -DSENTINEL_GOOGLETEST_SOURCES="$work/no-googletest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_fmt=ON -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_gRPC=ON -DCMAKE_DISABLE_FIND_PACKAGE_Protobuf=ON)

cmake -S "$source_dir" -B "$work/default" "${without_googletest[@]}" >"$work/default.log" 2>&1 ||
  { cat "$work/default.log"; fail "configure failed where the tests were not asked for"; }
tr -s ' \n' ' ' <"$work/default.log" | grep -q "The tests are left out, since this machine lacks what they need: GoogleTest with gMock" ||
  { cat "$work/default.log"; fail "configure did not say which tool is missing"; }
! grep -q "sentinel_errors_test" "$work/default/tests/CTestTestfile.cmake" 2>/dev/null ||
  fail "the tests were configured all the same"
[ -e "$work/default/build.ninja" ] || [ -e "$work/default/Makefile" ] || fail "no build files"
tr -s ' \n' ' ' <"$work/default.log" | grep -q "fmt (libfmt-dev)" ||
  { cat "$work/default.log"; fail "configure did not say that fmt is missing"; }

if cmake -S "$source_dir" -B "$work/asked" "${without_googletest[@]}" -DSENTINEL_BUILD_TESTS=ON \
  >"$work/asked.log" 2>&1; then
  fail "configure succeeded without GoogleTest where the tests were asked for"
fi
tr -s ' \n' ' ' <"$work/asked.log" | grep -q "need what this machine lacks: GoogleTest with gMock" ||
  { cat "$work/asked.log"; fail "configure did not say what the tests need"; }
echo "configure_test: passed"
