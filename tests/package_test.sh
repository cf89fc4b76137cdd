#!/usr/bin/env bash
# Installs a build into a fresh temporary prefix and builds and runs the consumer project against
# it, once through the CMake package and once through pkg-config.
#
#   package_test.sh BUILD_DIR SOURCE_DIR CXX_COMPILER
set -euo pipefail

build=$1
source=$2
cxx=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

echo "== CMake: find_package(SentinelErrors CONFIG REQUIRED)"
cmake -S "$source/tests/consumer" -B "$work/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer"

echo "== pkg-config: sentinel-errors"
read -ra flags < <(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs sentinel-errors)
"$cxx" -std=c++20 "$source/tests/consumer/consumer.cpp" "${flags[@]}" -o "$work/consumer-pc"
"$work/consumer-pc"

echo "== the installed program"
[ "$("$prefix/bin/sentinel-match" | wc -c)" -eq 98 ]
