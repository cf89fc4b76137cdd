#!/usr/bin/env bash
# Puts Boost.LEAF's headers where the propagation benchmark looks for them, one of its peers:
# LEAF is header-only and not in Debian 12's Boost (1.74), so they are taken from Debian 13's
# libboost1.83-dev, downloaded with apt-get from Debian's archive and checked against the
# archive's keys that this machine already trusts (debian-archive-keyring). Nothing is installed:
# the package is unpacked, and only boost/leaf.hpp and boost/leaf/ are kept.
#
#   tools/boost-leaf.sh [DIR]     (build/deps/boost-leaf by default; prints the include directory)
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$(realpath -m "${1:-build/deps/boost-leaf}")
include=$dir/include
if [ -f "$include/boost/leaf.hpp" ]; then
  echo "$include"
  exit 0
fi
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
[ -f "$keyring" ] || { echo "boost-leaf.sh: needs $keyring (debian-archive-keyring)" >&2; exit 1; }
command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null ||
  { echo "boost-leaf.sh: needs apt-get and dpkg-deb" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/parts"
echo "deb [signed-by=$keyring] http://deb.debian.org/debian trixie main" >"$work/sources.list"
apt_options=(-q -o Dir::Etc::sourcelist="$work/sources.list" -o Dir::Etc::sourceparts="$work/parts"
  -o Dir::State::Lists="$work/lists" -o Dir::Cache::Archives="$work/archives"
  -o Dir::State::status=/dev/null -o APT::Sandbox::User=root)
echo "== boost-leaf.sh: fetching libboost1.83-dev from Debian 13" >&2
apt-get "${apt_options[@]}" update >&2
(cd "$work" && apt-get "${apt_options[@]}" download libboost1.83-dev >&2)
package=$(ls "$work"/libboost1.83-dev_*.deb)
mkdir -p "$work/unpacked"
dpkg-deb --fsys-tarfile "$package" |
  tar -x -C "$work/unpacked" ./usr/include/boost/leaf ./usr/include/boost/leaf.hpp
mkdir -p "$include"
cp -r "$work/unpacked/usr/include/boost" "$include/"
echo "$include"
