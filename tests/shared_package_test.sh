#!/usr/bin/env bash
# The library as a distribution packages it: shared, without the program or the tests, and with
# a pkg-config file that finds its prefix from where it lies. Configures and builds the sources
# on their own, runs the `test` target that packaging tools call, installs, moves the installed
# tree, and builds and runs the consumer program against it through pkg-config. The shared library
# must export the library's own functions and nothing else: no inline function or template (whose
# code each image keeps its own), and no weak or unique symbol.
#
#   shared_package_test.sh SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER STANDARD VERSION
set -euo pipefail
source_dir=$1 work=$2 generator=$3 compiler=$4 standard=$5 version=$6
tests=$(cd "$(dirname "$0")" && pwd)

fail() { echo "shared_package_test: $*" >&2; exit 1; }
rm -rf "$work"
cmake -S "$source_dir" -B "$work/build" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$compiler" -DBUILD_SHARED_LIBS=ON -DCMAKE_INSTALL_LIBDIR=lib \
  -DSENTINEL_PKGCONFIG_RELOCATABLE=ON -DBUILD_TESTING=OFF -DSENTINEL_BUILD_PROGRAM=OFF \
  -DSENTINEL_INSTALL=ON
cmake --build "$work/build" --parallel 2
cmake --build "$work/build" --target test
cmake --install "$work/build" --prefix "$work/installed"
mv "$work/installed" "$work/moved"

[ ! -e "$work/moved/bin/sentinel-match" ] || fail "the program was installed"
cmp -s "$source_dir/LICENSE" "$work/moved/share/doc/sentinel-errors/LICENSE" ||
  fail "the licence was not installed in share/doc/sentinel-errors"
library=$(find "$work/moved/lib" -name 'libsentinel_errors.so.*' -type f)
[ -n "$library" ] || fail "no shared library was installed"
exported=$("${NM:-nm}" -DC --defined-only "$library")
echo "$exported"
# Symbols of the linker's own (_init, _fini) aside, every one is a function of the library's,
# but for the one variable that the headers' inline code reads, the stack traces' switch.
strays=$(grep -Ev '^[0-9a-f]+ T (_init|_fini)$' <<<"$exported" |
  grep -Ev '^[0-9a-f]+ T sentinel::v1::' |
  grep -Ev '^[0-9a-f]+ [BD] sentinel::v1::internal::capture_stack_traces$' || true)
[ -z "$strays" ] || fail "exports beyond the library's functions:"$'\n'"$strays"
# The documentation says how many there are, and how many of them are internal ones that the
# headers' inline code calls: as counted here.
functions=$(grep -cE ' T sentinel::v1::' <<<"$exported")
internal=$(grep -cE ' T sentinel::v1::internal::' <<<"$exported")
document=$source_dir/docs/building-and-platforms.md
said=$(tr -s ' \n' ' ' <"$document")
grep -qF "shared library exports $functions functions" <<<"$said" ||
  fail "$document does not say that the shared library exports $functions functions"
grep -qF "$internal in \`sentinel::v1::internal\`" <<<"$said" ||
  fail "$document does not say that $internal of them are in sentinel::v1::internal"

PKG_CONFIG_PATH="$work/moved/lib/pkgconfig" bash "$tests/pkg_config_test.sh" "$compiler" \
  "$standard" "$tests/consumer/consumer.cpp" "$work/consumer" "$version"
