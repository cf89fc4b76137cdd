#!/usr/bin/env bash
# Builds the consumer program with the flags that pkg-config gives for sentinel-errors, as the
# README shows, and runs it. PKG_CONFIG_PATH names the installed package's directory.
#
#   pkg_config_test.sh CXX_COMPILER STANDARD SOURCE OUTPUT      (STANDARD: 20, 23, ...)
set -euo pipefail

# pkg-config escapes what a shell would split, spaces in paths above all, as a shell reads it.
eval "flags=($(pkg-config --cflags --libs sentinel-errors))"
# C++23 is c++2b to the compilers that came before its name.
standard=$2
[ "$standard" = 23 ] && standard=2b
"$1" -std=c++"$standard" "$3" "${flags[@]}" -o "$4"
# A shared library is found where it was installed.
libdir=$(pkg-config --variable=libdir sentinel-errors)
LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$4"
