// Errors a million levels deep, as a retry loop that wraps each attempt makes them: dropped, and
// their texts built, on a thread whose stack is 64 KiB, as neither recurses. A program of its own,
// which valgrind does not run: it makes millions of allocations.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "sentinel/owned_errors.h"
#include "stack_frames.h"
#include "test_kinds.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

using sentinel::Error;

constexpr std::size_t kSmallStack = std::size_t{64} << 10U;

constexpr int kLevels = 1'000'000;

// Runs `work` on a thread of its own whose stack is `stack_size` bytes, or the least the platform
// gives a thread where that is more (128 KiB on aarch64, whose pages may be of 64 KiB), and waits
// for it.
void OnSmallStack(std::size_t stack_size, const std::function<void()>& work) {
#if defined(_WIN32)
  HANDLE thread = CreateThread(
      nullptr, stack_size,
      [](void* argument) -> DWORD {
        (*static_cast<const std::function<void()>*>(argument))();
        return 0;
      },
      const_cast<std::function<void()>*>(&work),  // NOLINT(cppcoreguidelines-pro-type-const-cast)
      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
#else
  const auto least = sysconf(_SC_THREAD_STACK_MIN);
  stack_size = std::max(stack_size, least > 0 ? static_cast<std::size_t>(least) : 0);
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, stack_size), 0);
  pthread_t thread{};
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* argument) -> void* {
                  (*static_cast<const std::function<void()>*>(argument))();
                  return nullptr;
                },
                const_cast<std::function<void()>*>(&work)),  // NOLINT(*-pro-type-const-cast)
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
#endif
}

struct Deep {
  const char* name = "";
  std::function<Error(Error, int)> level;  // one level more on what is given
  std::size_t text_per_level = 0;          // the bytes each level adds to the whole text
};

TEST(DeepErrorsTest, AMillionLevelsAreDroppedAndPrintedOnASmallStack) {
  // NOLINTNEXTLINE(*-avoid-c-arrays): a table of cases
  const Deep deep[] = {
      {"Wrap", [](Error err, int /*level*/) { return sentinel::Wrap(std::move(err), "retry"); }, 7},
      {"Wrap of a copy",
       [](const Error& err, int /*level*/) { return sentinel::Wrap(err, "retry"); }, 7},
      {"Describe",
       [](Error err, int /*level*/) { return sentinel::Describe(std::move(err), "retry"); }, 0},
      {"Join",
       [](const Error& err, int /*level*/) { return sentinel::Join(err, Error{sentinel::ErrId}); },
       9},
  };
  for (const Deep& d : deep) {
    Error err = test_kinds::Coded{1};
    for (int level = 0; level < kLevels; ++level) {
      err = d.level(std::move(err), level);
    }
    std::size_t text_size = 0;
    OnSmallStack(kSmallStack, [&err, &text_size] { text_size = err->Error().size(); });
    EXPECT_EQ(text_size, d.text_per_level == 0 ? 5 : kLevels * d.text_per_level + 5) << d.name;
    OnSmallStack(kSmallStack, [&err] { err = Error{}; });
    EXPECT_FALSE(err) << d.name;
  }
}

// Chains of every mix of the library's errors, attachments among them, asked for their text, their
// verbose form and thrown, on the small stack: none of them recurses through the levels, in this
// build or without optimisation (the same tests are built both ways).
TEST(DeepErrorsTest, TheTextOfEveryMixIsBuiltOnASmallStack) {
  constexpr int kMixedLevels = 100'000;
  struct Mix {
    const char* name;
    Error (*level)(Error err, int i);
    std::size_t text_per_level;
  };
  const auto mixes = std::to_array<Mix>({
      {"Attach", [](Error err, int i) { return sentinel::Attach(std::move(err), i); }, 0},
      {"Wrap and Attach",
       [](Error err, int i) { return sentinel::Attach(sentinel::Wrap(std::move(err), "w"), i); },
       3},
      {"Attach, Join and Wrap",
       [](Error err, int i) {
         return sentinel::Wrap(sentinel::Join(sentinel::Attach(std::move(err), i)), "w");
       },
       3},
  });
  for (const Mix& mix : mixes) {
    Error err = test_kinds::Coded{1};
    for (int i = 0; i < kMixedLevels; ++i) {
      err = mix.level(std::move(err), i);
    }
    std::size_t text_size = 0;
    std::size_t verbose_size = 0;
    std::size_t thrown_size = 0;
    OnSmallStack(kSmallStack, [&] {
      text_size = err->Error().size();
      verbose_size = sentinel::Verbose(err).Text().size();
      try {
        sentinel::ThrowIfError(err);
      } catch (const sentinel::ErrorException& exception) {
        thrown_size = std::string_view(exception.what()).size();
      }
    });
    EXPECT_EQ(text_size, kMixedLevels * mix.text_per_level + 5) << mix.name;
    EXPECT_EQ(thrown_size, text_size) << mix.name;
    EXPECT_GT(verbose_size, static_cast<std::size_t>(kMixedLevels)) << mix.name;
    OnSmallStack(kSmallStack, [&err] { err = Error{}; });
  }
}

// A value of N bytes is attached with N bytes of stack and a few more: its copy that Attach()
// takes is moved into the error's allocation, not copied again on the way.
TEST(DeepErrorsTest, AttachingALargeValueTakesItsOwnSizeOfStack) {
  struct Large {
    std::array<unsigned char, std::size_t{64} << 10U> bytes{};
  };
  static const Large kLarge{};  // of static storage: only Attach()'s own copy is on the stack
  const auto* found = static_cast<const Large*>(nullptr);
  Error err;
  // The value's size and the small stack: far less than the three and a half values it took when
  // it was copied on the way, and room for what a sanitizer's allocator takes. Under a sanitizer,
  // or unoptimised, only that the value is attached and found on a bounded stack.
  const std::size_t values = stack_frames::kAsBuilt && stack_frames::kOptimised ? 1 : 4;
  OnSmallStack(values * kLarge.bytes.size() + kSmallStack, [&] {
    err = sentinel::Attach(Error(sentinel::ErrId), kLarge);
    found = sentinel::Find<Large>(err);
  });
  EXPECT_NE(found, nullptr);
}

// The verbose form walks as the text does, with a stack of its own, and indents at most 32 levels,
// so that its size stays linear in the depth.
TEST(DeepErrorsTest, TheVerboseFormOfAHundredThousandLevelsIsOneLineEach) {
  constexpr int kVerboseLevels = 100'000;
  Error wraps = test_kinds::Coded{1};
  Error joins = test_kinds::Coded{1};
  for (int level = 0; level < kVerboseLevels; ++level) {
    wraps = sentinel::Wrap(std::move(wraps), "retry");
    joins = sentinel::Join(joins, Error{sentinel::ErrId});
  }
  std::string wraps_text;
  std::string joins_text;
  OnSmallStack(kSmallStack, [&] {
    wraps_text = sentinel::Verbose(wraps).Text();
    joins_text = sentinel::Verbose(joins).Text();
  });
  const auto lines = [](const std::string& text) {
    return std::count(text.begin(), text.end(), '\n') + 1;
  };
  EXPECT_EQ(lines(wraps_text), kVerboseLevels + 1);
  // Each join's line, and a line that refers to ErrId, printed once under the deepest join.
  EXPECT_EQ(lines(joins_text), 2 * kVerboseLevels + 1);
  const std::string deepest = wraps_text.substr(wraps_text.rfind('\n') + 1);
  EXPECT_EQ(deepest.rfind(std::string(64, ' ') + "test_kinds::Coded \"coded\"", 0), 0U) << deepest;
  OnSmallStack(kSmallStack, [&] {
    wraps = Error{};
    joins = Error{};
  });
}

}  // namespace
