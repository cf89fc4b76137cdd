#!/usr/bin/env bash
# Makes sure this machine has what the named presets need, and installs what it lacks.
#
#   tools/prerequisites.sh [PRESET...]     (release when none is named)
#
# PRESET is a preset of CMakePresets.json (program needs only a compiler, CMake and make), bench
# for what bench/whole_run.sh measures with, propagation for the peers of bench/propagation.sh,
# lint for clang-tidy and clang-format, abi for tools/abi-check.sh, or compilers for the newer
# clang versions (and LLVM's standard library) that the header is also checked with. On Debian or
# Ubuntu the missing packages are installed with apt-get, through sudo when not root. Elsewhere
# the missing ones are named, and the script stops.
set -euo pipefail

# Debian packages, each with what shows that it is there: a command, or a file.
declare -A probe=(
  [cmake]=cmake [make]=make [ninja-build]=ninja [g++]=g++ [clang]=clang++
  [libgtest-dev]=/usr/src/googletest/googletest/CMakeLists.txt
  [googletest]=/usr/src/googletest/CMakeLists.txt [libc++abi-19-dev]=/usr/lib/llvm-19/lib/libc++abi.so
  [libgmock-dev]=/usr/include/gmock/gmock.h
  [libbenchmark-dev]=/usr/include/benchmark/benchmark.h
  [libabsl-dev]=/usr/include/absl/status/status.h [libexpected-dev]=/usr/include/tl/expected.hpp
  [valgrind]=valgrind [strace]=strace [pkgconf]=pkg-config
  [libclang-rt-14-dev]=/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.asan-x86_64.a
  [g++-mingw-w64-x86-64]=x86_64-w64-mingw32-g++-posix [wine]=wine [wine64]=wine64
  [clang-tidy]=clang-tidy [clang-format]=clang-format [hyperfine]=hyperfine
  [clang-16]=clang++-16 [clang-19]=clang++-19 [libc++-19-dev]=/usr/lib/llvm-19/include/c++/v1/format
  [abigail-tools]=abidiff [qemu-user]=qemu-s390x [g++-i686-linux-gnu]=i686-linux-gnu-g++
  [g++-aarch64-linux-gnu]=aarch64-linux-gnu-g++ [g++-s390x-linux-gnu]=s390x-linux-gnu-g++ [llvm-14-dev]=/usr/lib/llvm-14/include/llvm/Support/Error.h
  [libboost-dev]=/usr/include/boost/outcome/std_result.hpp
  [libfmt-dev]=/usr/include/fmt/format.h [libspdlog-dev]=/usr/include/spdlog/spdlog.h
  [nlohmann-json3-dev]=/usr/include/nlohmann/json.hpp [libgrpc++-dev]=/usr/include/grpcpp/grpcpp.h
  [protobuf-compiler-grpc]=grpc_cpp_plugin [protobuf-compiler]=protoc
  [libprotobuf-dev]=/usr/include/google/protobuf/message.h
)

packages_of() {
  case $1 in
    program) echo cmake make g++ ;;
    release | debug | clang | cxx23 | clang-cxx23) echo cmake ninja-build g++ clang \
      libgtest-dev libgmock-dev libbenchmark-dev libabsl-dev libexpected-dev valgrind strace pkgconf \
      libfmt-dev libspdlog-dev nlohmann-json3-dev libgrpc++-dev libprotobuf-dev \
      protobuf-compiler-grpc protobuf-compiler ;;
    sanitize | thread) echo cmake ninja-build clang g++ libclang-rt-14-dev libgtest-dev \
      libbenchmark-dev libabsl-dev libexpected-dev strace libfmt-dev libspdlog-dev \
      nlohmann-json3-dev ;;
    windows) echo cmake ninja-build g++-mingw-w64-x86-64 wine wine64 libgtest-dev strace ;;
    bench) echo valgrind hyperfine ;;
    propagation) echo cmake ninja-build g++ llvm-14-dev libboost-dev libabsl-dev valgrind ;;
    lint) echo clang-tidy clang-format ;;
    abi) echo cmake ninja-build g++ abigail-tools ;;
    i686) echo cmake ninja-build g++-i686-linux-gnu googletest strace ;;
    aarch64) echo cmake ninja-build g++-aarch64-linux-gnu qemu-user googletest strace ;;
    s390x) echo cmake ninja-build g++-s390x-linux-gnu qemu-user googletest strace ;;
    compilers) echo clang-16 clang-19 libc++-19-dev ;;
    libcxx) echo cmake ninja-build clang-19 libc++-19-dev libc++abi-19-dev googletest libgmock-dev \
      libexpected-dev valgrind strace pkgconf ;;
    *) echo "unknown preset: $1" >&2; return 1 ;;
  esac
}

present() {
  local what=${probe[$1]}
  if [[ $what == /* ]]; then [ -e "$what" ]; else command -v "$what" >/dev/null 2>&1; fi ||
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'
}

declare -A wanted=()
for preset in "${@:-release}"; do
  for package in $(packages_of "$preset"); do wanted[$package]=1; done
done
missing=()
for package in $(printf '%s\n' "${!wanted[@]}" | sort); do
  present "$package" || missing+=("$package")
done
((${#missing[@]})) || exit 0

if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
  echo "missing: ${missing[*]} (Debian's names). Install them, then run this again." >&2
  exit 1
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "as root, run: apt-get install ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "== installing ${missing[*]}"
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
