#!/usr/bin/env bash
# Builds the consumer program with the flags that pkg-config gives for sentinel-errors, as the
# README shows, and runs it. PKG_CONFIG_PATH names the installed package's directory.
#
#   pkg_config_test.sh CXX_COMPILER SOURCE OUTPUT
set -euo pipefail

# pkg-config escapes what a shell would split, spaces in paths above all, as a shell reads it.
eval "flags=($(pkg-config --cflags --libs sentinel-errors))"
"$1" -std=c++20 "$2" "${flags[@]}" -o "$3"
# A shared library is found where it was installed.
libdir=$(pkg-config --variable=libdir sentinel-errors)
LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$3"
