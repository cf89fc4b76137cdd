#!/usr/bin/env bash
# Builds the consumer program with the flags that pkg-config gives for sentinel-errors, as the
# README shows, and runs it. PKG_CONFIG_PATH names the installed package's directory.
#
#   pkg_config_test.sh CXX_COMPILER STANDARD SOURCE OUTPUT VERSION [PREFIX]
#
# CXX_FLAGS in the environment are the build's own flags (such as -stdlib=libc++), given first.
# STANDARD is 20, 23, ...; VERSION the package's, as SENTINEL_VERSION writes it (10203 for 1.2.3).
# With PREFIX, the file must name that prefix as it is spelled, and pkg-config must leave out the
# flags of the include and library directories when they are the system's, as distributions have
# it; without, the prefix may be found from where the file lies.
set -euo pipefail
compiler=$1 standard=$2 source=$3 output=$4 version=$5 prefix=${6:-}

fail() { echo "pkg_config_test: $*" >&2; exit 1; }
[ -n "$(pkg-config --modversion sentinel-errors)" ] || fail "no version"
IFS=. read -r major minor patch <<<"$(pkg-config --modversion sentinel-errors)"
((major * 10000 + minor * 100 + patch == version)) ||
  fail "version $(pkg-config --modversion sentinel-errors), not $version"
# The file escapes spaces in its values, as pkg-config wants them.
unescaped() { pkg-config --variable="$1" sentinel-errors | sed 's/\\ / /g'; }
includedir=$(unescaped includedir)
libdir=$(unescaped libdir)
if [ -n "$prefix" ]; then
  written=$(unescaped prefix)
  [ "$written" = "$prefix" ] || fail "prefix=$written, not $prefix"
  system_flags=$(PKG_CONFIG_SYSTEM_INCLUDE_PATH=$includedir PKG_CONFIG_SYSTEM_LIBRARY_PATH=$libdir \
    pkg-config --cflags --libs sentinel-errors)
  [ "${system_flags% }" = "-lsentinel_errors" ] ||
    fail "in system directories, the flags are '$system_flags', not -lsentinel_errors"
fi
[ -e "$includedir/sentinel/sentinel_errors.h" ] || fail "no sentinel/sentinel_errors.h in $includedir"

# pkg-config escapes what a shell would split, spaces in paths above all, as a shell reads it.
eval "flags=($(pkg-config --cflags --libs sentinel-errors))"
# C++23 is c++2b to the compilers that came before its name.
[ "$standard" = 23 ] && standard=2b
read -ra build_flags <<<"${CXX_FLAGS:-}"
"$compiler" "${build_flags[@]}" -std=c++"$standard" -DEXPECTED_SENTINEL_VERSION="$version" "$source" "${flags[@]}" \
  -o "$output"
# A shared library is found where it was installed.
LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$output"
