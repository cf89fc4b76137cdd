#!/usr/bin/env bash
# Builds the adapters' consumer with the flags that pkg-config gives for sentinel-errors-fmt,
# sentinel-errors-json and sentinel-errors-grpc, and runs it. PKG_CONFIG_PATH names the installed package's directory.
#
#   pkg_config_adapters_test.sh CXX_COMPILER STANDARD SOURCE OUTPUT
#
# CXX_FLAGS in the environment are the build's own flags, given first.
set -euo pipefail
compiler=$1 standard=$2 source=$3 output=$4

eval "flags=($(pkg-config --cflags --libs sentinel-errors-fmt sentinel-errors-json sentinel-errors-grpc))"
[ "$standard" = 23 ] && standard=2b
read -ra build_flags <<<"${CXX_FLAGS:-}"
"$compiler" "${build_flags[@]}" -std=c++"$standard" "$source" "${flags[@]}" -o "$output"
"$output"
