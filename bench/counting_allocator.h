// How many times the program has called operator new, which counting_allocator.cpp replaces.

#ifndef SENTINEL_MATCH_BENCH_COUNTING_ALLOCATOR_H_
#define SENTINEL_MATCH_BENCH_COUNTING_ALLOCATOR_H_

#include <cstdint>

namespace counting_allocator {

std::int64_t Allocations() noexcept;

}  // namespace counting_allocator

#endif  // SENTINEL_MATCH_BENCH_COUNTING_ALLOCATOR_H_
