// How many allocations each way of making an Error takes, counted by a replaced operator new.
// A program of its own, since the replacement counts every allocation the program makes.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "owned_errors.h"
#include "test_kinds.h"

namespace {

std::atomic<int> allocations{0};
std::atomic<int> frees{0};
// How many more allocations succeed before one fails; negative: all of them.
std::atomic<int> allocations_before_failure{-1};

}  // namespace

// NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory): the allocator itself
void* operator new(std::size_t size) {
  if (allocations_before_failure.load(std::memory_order_relaxed) == 0) {
    throw std::bad_alloc();
  }
  allocations_before_failure.fetch_sub(1, std::memory_order_relaxed);
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* storage = std::malloc(size == 0 ? 1 : size)) {
    return storage;
  }
  throw std::bad_alloc();
}
namespace {
void Freed(void* storage) noexcept {
  if (storage != nullptr) {
    frees.fetch_add(1, std::memory_order_relaxed);
  }
  std::free(storage);
}
}  // namespace
void operator delete(void* storage) noexcept { Freed(storage); }
void operator delete(void* storage, std::size_t /*size*/) noexcept { Freed(storage); }
// NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)

namespace {

using sentinel::Error;

// How many allocations `make` makes, and whether all it allocated is freed once the Errors it
// made are dropped.
template <class Make>
std::pair<int, bool> Counted(Make make) {
  const int allocated_before = allocations.load();
  const int freed_before = frees.load();
  int allocated = 0;
  {
    const auto made = make();
    allocated = allocations.load() - allocated_before;
  }
  return {allocated, allocations.load() - allocated_before == frees.load() - freed_before};
}

TEST(OwnedAllocationsTest, EachWayOfMakingAnErrorAllocatesAsDocumented) {
  const Error owned = sentinel::MakeError<test_kinds::Coded>(7);
  const Error other = sentinel::MakeError<test_kinds::Coded>(8);
  const std::string context(40, 'c');  // longer than any string kept in place
  const std::string text(40, 't');

  struct Way {
    const char* name = "";
    std::pair<int, bool> counted;
    int allocations = 0;
  };
  const auto ways = std::to_array<Way>({
      {"a constant", Counted([] { return Error{sentinel::ErrId}; }), 0},
      {"a temporary moved in", Counted([] { return Error{test_kinds::Coded{7}}; }), 1},
      {"MakeError", Counted([] { return sentinel::MakeError<test_kinds::Coded>(7); }), 1},
      {"MakeError<SentinelError> of a long text",
       Counted([&text] { return sentinel::MakeError<sentinel::SentinelError>(text); }), 1},
      {"Wrap with a long context", Counted([&] { return sentinel::Wrap(owned, context); }), 1},
      {"Wrap of no error", Counted([&] { return sentinel::Wrap(Error{}, context); }), 0},
      {"Join of three", Counted([&] {
         return sentinel::Join({owned, other, sentinel::ErrId});
       }),
       1},
      {"Join of none", Counted([] {
         return sentinel::Join({Error{}, Error{}});
       }),
       0},
      {"a copy", Counted([&owned] { return Error(owned); }), 0},
      {"a move", Counted([&owned] {
         Error copy = owned;
         return Error(std::move(copy));
       }),
       0},
  });
  for (const Way& way : ways) {
    EXPECT_EQ(way.counted.first, way.allocations) << way.name;
    EXPECT_TRUE(way.counted.second) << way.name << ": not all was freed";
  }
}

// A kind whose construction fails after its allocation is made.
class ThrowingKind final : public sentinel::ErrorKind<ThrowingKind> {
 public:
  [[noreturn]] explicit ThrowingKind(int /*code*/) { throw std::bad_alloc(); }
  [[nodiscard]] std::string_view Error() const noexcept override { return "never made"; }
};

// Whether `make` fails with std::bad_alloc.
bool FailsWithBadAlloc(Error (*make)(const Error& cause), const Error& cause) {
  try {
    static_cast<void>(make(cause));
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

// Each way of making an Error whose allocation, or whose value's construction, fails: the
// failure reaches the caller, and all that was allocated on the way is freed.
TEST(OwnedAllocationsTest, AFailedAllocationLeavesNothingAllocated) {
  const Error cause = sentinel::MakeError<test_kinds::Coded>(7);
  struct FailedWay {
    const char* name = "";
    int allocations_before_failure = 0;
    Error (*make)(const Error& cause);
  };
  const auto ways = std::to_array<FailedWay>({
      {"MakeError", 0, [](const Error&) { return sentinel::MakeError<test_kinds::Coded>(7); }},
      {"a constructor that throws", 1,
       [](const Error&) { return sentinel::MakeError<ThrowingKind>(7); }},
      {"Wrap", 0, [](const Error& err) { return sentinel::Wrap(err, "context"); }},
      {"Join", 0,
       [](const Error& err) {
         return sentinel::Join({err, err});
       }},
      // The message, longer than a string keeps in place, is taken first; then the error's own
      // allocation fails.
      {"FromErrno, after its message", 1, [](const Error&) { return sentinel::FromErrno(ENOENT); }},
  });
  for (const FailedWay& way : ways) {
    const int allocated_before = allocations.load();
    const int freed_before = frees.load();
    allocations_before_failure.store(way.allocations_before_failure);
    EXPECT_TRUE(FailsWithBadAlloc(way.make, cause)) << way.name;
    allocations_before_failure.store(-1);
    EXPECT_EQ(allocations.load() - allocated_before, frees.load() - freed_before) << way.name;
  }
}

}  // namespace
