# What the benchmarks counted by callgrind share, sourced by their scripts.

# built_benchmark BUILD_DIR TARGET: the path of TARGET, built in BUILD_DIR, which is configured
# for the benchmarks with their peers where it is not yet; Boost.LEAF's headers are fetched first
# where they are not there yet.
built_benchmark() {
  tools/boost-leaf.sh >/dev/null
  if [ ! -f "$1/CMakeCache.txt" ]; then
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DSENTINEL_BUILD_TESTS=OFF \
      -DSENTINEL_BUILD_BENCHMARKS=ON -DSENTINEL_BUILD_PROPAGATION_BENCHMARK=ON >/dev/null
  fi
  cmake --build "$1" --target "$2" >/dev/null
  echo "$1/$2"
}

# callgrind_count PROGRAM ARGS...: runs PROGRAM under callgrind, counting RunCalls() and all
# below it, and prints the instructions counted and the calls it saw to allocating functions.
callgrind_count() {
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*RunCalls*' \
    "$@" >/dev/null 2>&1
  awk '/^c?fn=\(/ {
         id = $1; sub(/^c?fn=/, "", id); sub(/\).*/, ")", id)
         if (NF > 1) { name[id] = $2 }
         if ($0 ~ /^cfn=/) { callee = name[id] }
       }
       /^calls=/ { n = $1; sub(/^calls=/, "", n)
         if (callee ~ /^(malloc|calloc|realloc|memalign|aligned_alloc|posix_memalign)$/) {
           allocs += n
         }
       }
       /^summary:/ { instructions = $2 }
       END { print instructions, allocs + 0 }' "$out"
  rm -f "$out"
}
