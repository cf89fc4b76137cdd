#!/usr/bin/env bash
# Makes the source release of the version that src/sentinel/version.h gives, from the committed
# tree: sentinel-errors-VERSION.tar.gz and its SHA-256 checksum, in OUT_DIR (build/release-dist
# when none is given), with a vcpkg port and a Conan recipe for it made from packaging/. Then
# checks it as its users take it: the tarball extracted, built, installed and used through
# find_package(), taken in by FetchContent from its path with its checksum, as the README shows,
# and the port and the recipe as far as this machine can without vcpkg or Conan.
#
#   tools/release.sh [OUT_DIR]
#
# The tree must be clean (what is released is what is committed) and CHANGELOG.md must have the
# version's entry. The tarball is the same bytes for the same commit: git archive writes the
# files' times as the commit's, and gzip leaves out its own.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/release-dist}")

fail() { echo "release: $*" >&2; exit 1; }
[ -z "$(git status --porcelain --untracked-files=normal)" ] ||
  fail "the tree has changes that are not committed"
part() { sed -n "s/^#define SENTINEL_VERSION_$1 \([0-9]*\)$/\1/p" src/sentinel/version.h; }
version="$(part MAJOR).$(part MINOR).$(part PATCH)"
grep -qx "## $version" CHANGELOG.md || fail "CHANGELOG.md has no entry '## $version'"

name=sentinel-errors-$version
mkdir -p "$out"
tarball=$out/$name.tar.gz
git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$tarball"
(cd "$out" && sha256sum "$name.tar.gz" >"$name.tar.gz.sha256")
hash=$(cut -d' ' -f1 "$tarball.sha256")
echo "release: $tarball"
echo "release: sha256 $hash"

# The vcpkg port and the Conan recipe of this release, from packaging/, pointing at RELEASE_URL
# (where the tarball is published; by default the directory it was written to).
url=${RELEASE_URL:-file://$out}
sha512=$(sha512sum "$tarball" | cut -d' ' -f1)
fill() {
  mkdir -p "$(dirname "$2")"
  sed -e "s|@VERSION@|$version|g" -e "s|@URL@|$url|g" -e "s|@SHA256@|$hash|g" \
    -e "s|@SHA512@|$sha512|g" "$1" >"$2"
}
fill packaging/vcpkg/vcpkg.json.in "$out/vcpkg/sentinel-errors/vcpkg.json"
fill packaging/vcpkg/portfile.cmake.in "$out/vcpkg/sentinel-errors/portfile.cmake"
fill packaging/conan/conanfile.py.in "$out/conan/conanfile.py"
echo "release: the vcpkg port in $out/vcpkg, the Conan recipe in $out/conan"

# The install check, in a scratch directory of its own.
check=$out/check
rm -rf "$check" && mkdir -p "$check"
tar -xzf "$tarball" -C "$check"
source_dir=$check/$name
[ -f "$source_dir/LICENSE" ] && [ -f "$source_dir/CMakeLists.txt" ] || fail "the tarball is incomplete"
cmake -S "$source_dir" -B "$check/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$check/build" --parallel 2 >/dev/null
cmake --install "$check/build" --prefix "$check/prefix" >/dev/null
[ -f "$check/prefix/share/doc/sentinel-errors/LICENSE" ] || fail "the install has no licence"
cmake -S "$source_dir/tests/consumer" -B "$check/consumer" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$check/prefix" >/dev/null
cmake --build "$check/consumer" >/dev/null
"$check/consumer/consumer" >/dev/null || fail "the consumer of the installed tarball failed"
echo "release: built, installed and used from the tarball"

# FetchContent from the tarball, with its checksum, as a project takes in a release.
mkdir -p "$check/fetch"
cp "$source_dir/tests/consumer/consumer.cpp" "$check/fetch/"
cat >"$check/fetch/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.22)
project(release-fetch LANGUAGES CXX)
if(POLICY CMP0135)
  cmake_policy(SET CMP0135 NEW)  # what is extracted gets the time it was extracted at
endif()
include(FetchContent)
FetchContent_Declare(sentinel_errors
  URL "file://$tarball"
  URL_HASH SHA256=$hash)
FetchContent_MakeAvailable(sentinel_errors)
add_executable(consumer consumer.cpp)
target_link_libraries(consumer PRIVATE SentinelErrors::sentinel_errors)
EOF
cmake -S "$check/fetch" -B "$check/fetch/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$check/fetch/build" >/dev/null
"$check/fetch/build/consumer" >/dev/null || fail "the consumer of the fetched tarball failed"
[ ! -e "$check/fetch/build/sentinel-match" ] || fail "FetchContent built the program"
echo "release: taken in by FetchContent from the tarball"

# The port and the recipe, as far as this machine can check them without vcpkg or Conan: the
# manifest's and the recipe's names and version, the recipe's Python, and the portfile run with
# vcpkg's functions replaced by ones that check their arguments and do each step here.
python3 - "$out" "$version" <<'EOF'
import ast, json, sys
out, version = sys.argv[1], sys.argv[2]
manifest = json.load(open(f"{out}/vcpkg/sentinel-errors/vcpkg.json"))
assert manifest["name"] == "sentinel-errors" and manifest["version"] == version, manifest
assert manifest["license"] == "MIT", manifest
tree = ast.parse(open(f"{out}/conan/conanfile.py").read())
recipe = next(node for node in tree.body if isinstance(node, ast.ClassDef))
fields = {target.id: node.value.value for node in recipe.body if isinstance(node, ast.Assign)
          for target in node.targets if isinstance(node.value, ast.Constant)}
assert fields["name"] == "sentinel-errors" and fields["version"] == version, fields
assert fields["license"] == "MIT", fields
print("release: the vcpkg manifest and the Conan recipe name sentinel-errors", version)
EOF
cmake -DPORT_DIR="$out/vcpkg/sentinel-errors" -DTARBALL="$tarball" -DWORK_DIR="$check/vcpkg" \
  -DVERSION="$version" -P packaging/vcpkg_stubs.cmake
