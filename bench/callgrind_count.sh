# Sourced by the benchmarks' scripts. callgrind_count PROGRAM ARGS...: runs PROGRAM under
# callgrind, counting RunCalls() and all below it, and prints the instructions counted and the
# calls it saw to allocating functions.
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
