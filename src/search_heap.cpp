// The heap that a search through wrapped errors moves to past the errors it keeps in place. Apart
// from sentinel_errors.cpp, so that a program whose kinds wrap nothing, which never searches,
// links no allocator.

// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include <cstddef>
#include <cstdint>
#include <new>

#include "sentinel/sentinel_errors.h"

namespace sentinel {
inline namespace v1 {
namespace internal {

// NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic,*-reinterpret-cast): the heap's
// errors and table are arrays in one allocation
bool Reached::Grow() noexcept {
  // One allocation holds the errors, then a control word for each group of slots, then an index
  // for each slot, two slots for each error.
  const std::size_t capacity = 2 * capacity_;
  const std::size_t slots = 2 * capacity;
  const std::size_t groups = slots / kGroupSlots;
  // A 32-bit index, and a group picked from 32 bits of the hash, hold twice as many as this.
  constexpr std::size_t kMostErrors = std::size_t{1} << 31U;
  if (capacity > kMostErrors) {
    return false;
  }
  static_assert(alignof(std::uint64_t) <= alignof(const ErrorValue*) || sizeof(void*) < 8);
  // NOLINTBEGIN(bugprone-sizeof-expression): the errors are an array of pointers
  void* const storage =
      ::operator new(capacity * sizeof(const ErrorValue*) + groups * sizeof(std::uint64_t) +
                         slots * sizeof(std::uint32_t),
                     std::nothrow);
  // NOLINTEND(bugprone-sizeof-expression)
  if (storage == nullptr) {
    return false;
  }
  auto* const errors = static_cast<const ErrorValue**>(storage);
  auto* const control = reinterpret_cast<std::uint64_t*>(errors + capacity);
  auto* const index = reinterpret_cast<std::uint32_t*>(control + groups);
  for (std::size_t i = 0; i < count_; ++i) {
    errors[i] = errors_[i];
  }
  for (std::size_t group = 0; group < groups; ++group) {
    control[group] = kLowBits * kFree;
  }
  if (errors_ != in_place_.data()) {
    FreeHeap();
  }
  errors_ = errors;
  capacity_ = capacity;
  table_ = {control, in_place_index_.data(), index, groups};
  for (std::size_t i = 0; i < count_; ++i) {
    const std::uint64_t hash = Hash(*errors_[i]);
    Occupy(Locate(*errors_[i], hash).slot, hash, i);
  }
  return true;
}
// NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic,*-reinterpret-cast)

void Reached::FreeHeap() noexcept { ::operator delete(static_cast<void*>(errors_)); }

}  // namespace internal
}  // namespace v1
}  // namespace sentinel
