// How many allocations each way of making an Error takes, counted by a replaced operator new.
// A program of its own, since the replacement counts every allocation the program makes.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "sentinel/owned_errors.h"
#include "sentinel/system_errors.h"
#include "test_kinds.h"

namespace {

std::atomic<int> allocations{0};
std::atomic<int> frees{0};
std::atomic<std::int64_t> bytes_held{0};
// How many more allocations succeed before one fails; negative: all of them.
std::atomic<int> allocations_before_failure{-1};
// Which of the allocations to come fail, one bit each, the next first; none where it is 0.
std::atomic<std::uint64_t> failing_allocations{0};

// Each allocation keeps its size in front of what it gives, so that a free knows how many bytes
// it gives back.
constexpr std::size_t kHead = alignof(std::max_align_t);

}  // namespace

// NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory,*-pointer-arithmetic,
// *-reinterpret-cast): the allocator itself
void* operator new(std::size_t size) {
  if (allocations_before_failure.load(std::memory_order_relaxed) == 0) {
    throw std::bad_alloc();
  }
  if (const std::uint64_t failing = failing_allocations.load(std::memory_order_relaxed);
      failing != 0) {
    failing_allocations.store(failing >> 1U, std::memory_order_relaxed);
    if ((failing & 1U) != 0) {
      throw std::bad_alloc();
    }
  }
  allocations_before_failure.fetch_sub(1, std::memory_order_relaxed);
  if (size > std::numeric_limits<std::size_t>::max() - kHead) {
    throw std::bad_alloc();
  }
  auto* const storage = static_cast<std::byte*>(std::malloc(size + kHead));
  if (storage == nullptr) {
    throw std::bad_alloc();
  }
  allocations.fetch_add(1, std::memory_order_relaxed);
  bytes_held.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
  *reinterpret_cast<std::size_t*>(storage) = size;
  return storage + kHead;
}
namespace {
void Freed(void* given) noexcept {
  if (given == nullptr) {
    return;
  }
  std::byte* const storage = static_cast<std::byte*>(given) - kHead;
  frees.fetch_add(1, std::memory_order_relaxed);
  bytes_held.fetch_sub(static_cast<std::int64_t>(*reinterpret_cast<std::size_t*>(storage)),
                       std::memory_order_relaxed);
  std::free(storage);
}
}  // namespace
void operator delete(void* storage) noexcept { Freed(storage); }
void operator delete(void* storage, std::size_t /*size*/) noexcept { Freed(storage); }
// NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory,*-pointer-arithmetic,
// *-reinterpret-cast)

namespace {

using sentinel::Error;

// What a way below made, dropped on purpose: the test counts allocations, and looks at nothing.
void DropMade(const Error& err) noexcept { sentinel::Ignore(err); }
void DropMade(const std::string& /*text*/) noexcept {}
template <class First, class Second>
void DropMade(const std::pair<First, Second>& both) noexcept {
  DropMade(both.first);
  DropMade(both.second);
}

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
    DropMade(made);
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
      {"Wrap stacked on the one Error of a wrap", Counted([&] {
         Error err = sentinel::Wrap(sentinel::ErrId, "first");
         return sentinel::Wrap(std::move(err), "second");
       }),
       1},
      {"Wrap of a shared wrap", Counted([&] {
         const Error err = sentinel::Wrap(sentinel::ErrId, "first");
         return std::pair(err, sentinel::Wrap(err, "second"));
       }),
       2},
      {"the text of a wrap, first asked", Counted([&] {
         const Error err = sentinel::Wrap(owned, "context");
         return std::string(err->Error());
       }),
       2},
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

// Whether `make` fails with std::bad_alloc, given `args`.
template <class Make, class... Args>
bool FailsWithBadAlloc(Make make, const Args&... args) {
  try {
    static_cast<void>(make(args...));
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

// What `build(count)` holds once it returns, in bytes, with the Error it gives.
std::int64_t BytesHeld(const std::function<Error(int)>& build, int count) {
  const std::int64_t before = bytes_held.load();
  const Error err = build(count);
  sentinel::Ignore(err);  // measured, and dropped unread
  return bytes_held.load() - before;
}

// Errors built in a loop hold memory in proportion to how many they are: no level keeps a copy
// of the whole text, unless asked for it, and then the text is kept once.
TEST(OwnedAllocationsTest, ErrorsBuiltInALoopHoldWhatTheirCountSays) {
  struct Loop {
    const char* name = "";
    std::function<Error(int)> build;
  };
  const auto loops = std::to_array<Loop>({
      {"Wrap",
       [](int count) {
         Error err = test_kinds::Coded{1};
         for (int i = 0; i < count; ++i) {
           err = sentinel::Wrap(std::move(err), "attempt");
         }
         return err;
       }},
      {"Wrap of a kept copy",
       [](int count) {
         Error err = test_kinds::Coded{1};
         for (int i = 0; i < count; ++i) {
           const Error kept = err;
           err = sentinel::Wrap(kept, "attempt");
         }
         return err;
       }},
      {"Describe",
       [](int count) {
         Error err = sentinel::ErrId;
         for (int i = 0; i < count; ++i) {
           err = sentinel::Describe(std::move(err), "attempt failed");
         }
         return err;
       }},
      {"Join",
       [](int count) {
         Error err = sentinel::ErrId;
         const Error next = sentinel::ErrTest;
         for (int i = 0; i < count; ++i) {
           err = sentinel::Join(err, next);
         }
         return err;
       }},
      {"Wrap, with the whole text asked",
       [](int count) {
         Error err = test_kinds::Coded{1};
         for (int i = 0; i < count; ++i) {
           err = sentinel::Wrap(std::move(err), "attempt");
         }
         static_cast<void>(err->Error());
         return err;
       }},
  });
  constexpr int kCount = 1000;
  for (const Loop& loop : loops) {
    const std::int64_t once = BytesHeld(loop.build, kCount);
    const std::int64_t four_times = BytesHeld(loop.build, 4 * kCount);
    EXPECT_GT(once, 0) << loop.name;
    // Four times the count, four times the bytes, but for what does not grow with the count.
    EXPECT_LE(four_times, 4 * once + 4096) << loop.name << ": " << once << ", then " << four_times;
  }
}

// Each level joins two wraps of the level below: the whole text would double at each level, and
// what the error holds grows by the same few allocations.
TEST(OwnedAllocationsTest, ADiamondHoldsLittleUntilItsTextIsAsked) {
  const std::int64_t before = bytes_held.load();
  {
    Error err = test_kinds::Coded{1};
    for (int level = 0; level < 24; ++level) {
      err = sentinel::Join(sentinel::Wrap(err, "a"), sentinel::Wrap(err, "b"));
    }
    EXPECT_LT(bytes_held.load() - before, std::int64_t{64} << 20U);
    sentinel::Ignore(err);
  }
  EXPECT_EQ(bytes_held.load(), before);
}

// The memory that the texts of a chain take, every level's asked on the way up as a program that
// logs at each level asks them, against the longest of them: at most six times as much, whatever
// the depth, for wraps, joins and attachments alike, each of whose texts holds the one below.
TEST(OwnedAllocationsTest, EveryLevelsTextTakesMemoryInProportionToTheLongest) {
  struct Chain {
    const char* name;
    Error (*level)(Error err, int i);
  };
  const auto chains = std::to_array<Chain>({
      {"Wrap", [](Error err, int /*i*/) { return sentinel::Wrap(std::move(err), "level"); }},
      {"Join",
       // NOLINTNEXTLINE(performance-unnecessary-value-param): the chain's one signature
       [](Error err, int /*i*/) { return sentinel::Join(err, Error(sentinel::ErrTest)); }},
      {"Wrap and Attach",
       [](Error err, int i) {
         return sentinel::Attach(sentinel::Wrap(std::move(err), "level"), i);
       }},
  });
  for (const Chain& chain : chains) {
    for (const int levels : {4000, 16000}) {
      std::size_t text_size = 0;
      const auto build = [&](bool ask_each) {
        const std::int64_t before = bytes_held.load();
        Error err = sentinel::ErrId;
        for (int i = 0; i < levels; ++i) {
          err = chain.level(std::move(err), i);
          if (ask_each) {
            text_size = err->Error().size();
          }
        }
        return bytes_held.load() - before;
      };
      const std::int64_t errors = build(false);
      const std::int64_t with_texts = build(true);
      EXPECT_LE(with_texts - errors, 6 * static_cast<std::int64_t>(text_size))
          << chain.name << ", " << levels << " levels, a text of " << text_size << " bytes";
    }
  }
}

// Asks the text of what `make` makes while the allocations that `failing` names fail, and checks
// that it is whole or unavailable, and whole once memory is back; whether it was unavailable.
bool AskedWhileAllocationsFail(Error (*make)(), std::uint64_t failing) {
  const std::string whole(make()->Error());
  const Error err = make();
  failing_allocations.store(failing);
  const std::string_view first = err->Error();
  failing_allocations.store(0);
  EXPECT_TRUE(first == whole || first == sentinel::kTextUnavailable)
      << first << " where allocations failed as " << failing;
  EXPECT_EQ(err->Error(), whole) << "after allocations failed as " << failing;
  return first == sentinel::kTextUnavailable;
}

// A text asked for while allocations fail, in any pattern, is the whole text or
// kTextUnavailable, never a part of it; and once memory is back, the whole text. Each shape is
// made of texts built in their turn, so that some of its allocations may fail and others not.
TEST(OwnedAllocationsTest, ATextAskedWhileMemoryRunsOutIsWholeOrUnavailable) {
  const auto shapes = std::to_array<Error (*)()>({
      [] { return sentinel::Wrap(sentinel::Wrap(sentinel::ErrId, "a"), "b"); },
      [] {
        return sentinel::Wrap(
            sentinel::Join(sentinel::Wrap(sentinel::ErrId, "a"), sentinel::ErrTest), "b");
      },
      [] { return sentinel::Wrap(sentinel::Attach(sentinel::Wrap(sentinel::ErrId, "a"), 1), "b"); },
      [] {
        return sentinel::Join(sentinel::Wrap(sentinel::ErrId, "a"),
                              sentinel::Wrap(sentinel::ErrTest, "b"));
      },
      [] {
        return sentinel::Wrap(sentinel::Describe(sentinel::Wrap(sentinel::ErrId, "a"), "said"),
                              "b");
      },
      [] {
        return sentinel::Wrap(
            sentinel::Join(sentinel::Attach(sentinel::Wrap(sentinel::FromErrno(ENOENT), "c"), 2),
                           sentinel::Attach(sentinel::Wrap(sentinel::ErrTest, "t"), 3)),
            "outer");
      },
  });
  int asked = 0;
  int unavailable = 0;
  for (Error (*const shape)() : shapes) {
    // From the k-th allocation on, the k-th alone, and the k-th and every other after it.
    for (const std::uint64_t pattern : {~std::uint64_t{0}, std::uint64_t{1}, 0x5555555555555555U}) {
      for (unsigned k = 0; k < 12; ++k) {
        ++asked;
        unavailable += AskedWhileAllocationsFail(shape, pattern << k) ? 1 : 0;
      }
    }
  }
  EXPECT_GT(unavailable, 0);  // some asks did run out of memory
  EXPECT_LT(unavailable, asked);
}

// A text that there is not the memory to build is said to be unavailable, and built when it is
// next asked for, once there is; one that fits in the room its block has left needs no memory.
TEST(OwnedAllocationsTest, ATextWithoutTheMemoryToBuildItIsUnavailable) {
  const std::string longer_than_the_room(512, 'c');
  const Error wrapped =
      sentinel::Wrap(sentinel::Wrap(test_kinds::Coded{1}, "inner"), longer_than_the_room);
  const Error joined = sentinel::Join(wrapped, Error{sentinel::ErrTest});
  const Error short_wrap = sentinel::Wrap(sentinel::Wrap(test_kinds::Coded{1}, "inner"), "outer");
  allocations_before_failure.store(0);
  const std::string_view wrapped_text = wrapped->Error();
  const std::string_view joined_text = joined->Error();
  const std::string_view short_text = short_wrap->Error();
  allocations_before_failure.store(-1);
  EXPECT_EQ(wrapped_text, sentinel::kTextUnavailable);
  EXPECT_EQ(joined_text, sentinel::kTextUnavailable);
  EXPECT_EQ(short_text, "outer: inner: coded");
  EXPECT_EQ(wrapped->Error(), longer_than_the_room + ": inner: coded");
  EXPECT_EQ(joined->Error(), longer_than_the_room + ": inner: coded\nWrong Test");
}

// A context whose size cannot be added to the rest of an allocation fails as an allocation does,
// before a byte of it is read.
TEST(OwnedAllocationsTest, AContextTooLongForAnAllocationFailsAsOne) {
  const char byte = 'x';
  // A view that claims more than any memory holds; nothing of it is read.
  const std::string_view too_long(&byte, std::numeric_limits<std::size_t>::max() - 16);
  EXPECT_TRUE(FailsWithBadAlloc(
      [](const Error& err, std::string_view context) { return sentinel::Describe(err, context); },
      Error{sentinel::ErrId}, too_long));
  EXPECT_TRUE(FailsWithBadAlloc(
      [](const Error& err, std::string_view context) { return sentinel::Wrap(err, context); },
      sentinel::MakeError<test_kinds::Coded>(1), too_long));
}

}  // namespace
