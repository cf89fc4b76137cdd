// The program's operator new and delete: malloc and free, with a count of every allocation. In a
// file of its own, so that the compiler does not hold the benchmarks' new and delete against
// the malloc and free it sees here.

#include "counting_allocator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> allocations{0};

}  // namespace

std::int64_t counting_allocator::Allocations() noexcept {
  return allocations.load(std::memory_order_relaxed);
}

// NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* storage = std::malloc(size == 0 ? 1 : size)) {
    return storage;
  }
  throw std::bad_alloc();
}
void operator delete(void* storage) noexcept { std::free(storage); }
void operator delete(void* storage, std::size_t /*size*/) noexcept { std::free(storage); }
// NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
