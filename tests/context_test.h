// Context on the way up, for an expected whose error is an Error: a macro's context that is a
// value, the SENTINEL_ON_FAILURE guard, the macros in coroutines, sentinel::Result, and
// TryHandle() of a body that returns an expected. Included by the test of each expected, with
// `expected_under_test` naming its namespace.

#ifndef SENTINEL_MATCH_TESTS_CONTEXT_TEST_H_
#define SENTINEL_MATCH_TESTS_CONTEXT_TEST_H_

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#if defined(__cpp_impl_coroutine)
#include <coroutine>
#endif

#include "sentinel/handle.h"
#include "sentinel/result.h"
#include "test_kinds.h"

namespace context_test {

using sentinel::Error;

inline constexpr sentinel::SentinelError kNotFound{"not found"};

template <class T>
using Result = expected_under_test::expected<T, Error>;

static_assert(std::is_same_v<sentinel::Result<int>, Result<int>>,
              "sentinel::Result is the expected that this build has");

inline Result<int> Number(bool fail) {
  if (fail) {
    return sentinel::Fail(kNotFound);
  }
  return 7;
}

// A value that counts how often it is made, so that a test sees that a context is made only on
// failure.
struct Line {
  int number;
  friend bool operator==(const Line&, const Line&) = default;
};
inline int lines_made = 0;
inline Line MakeLine(int number) {
  ++lines_made;
  return Line{number};
}

inline Result<int> WithValueContext(bool fail) {
  SENTINEL_ASSIGN_OR_RETURN(int number, Number(fail), MakeLine(12));
  SENTINEL_RETURN_IF_ERROR(Number(false), MakeLine(13));
  return number;
}
inline Result<int> WithTextContext(bool fail) {
  SENTINEL_RETURN_IF_ERROR(Number(fail), "reading " + std::to_string(3));
  return 0;
}

// A context that is a text wraps, as it always has; any other value is attached, and either is
// made only where the expression failed.
TEST(ContextTest, AMacrosContextThatIsNoTextIsAttached) {
  lines_made = 0;
  EXPECT_EQ(WithValueContext(false).value(), 7);
  EXPECT_EQ(lines_made, 0);
  const Result<int> failed = WithValueContext(true);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(lines_made, 1);
  EXPECT_EQ(failed.error()->Error(), "not found");
  EXPECT_TRUE(sentinel::Matches(failed.error(), kNotFound));
  const Line* line = sentinel::Find<Line>(failed.error());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->number, 12);
  EXPECT_EQ(WithTextContext(true).error()->Error(), "reading 3: not found");
}

// The guard's values go with every failure that the macros pass on in its scope, inner guards'
// nearer; they are made only then, from what their names hold at that time.
inline Result<int> Guarded(int failing, int& made) {
  std::string path = "/first";
  SENTINEL_ON_FAILURE((++made, sentinel::FileName{path}));
  SENTINEL_RETURN_IF_ERROR(Number(failing == 1));
  path = "/second";
  {
    SENTINEL_ON_FAILURE(++made, Line{2});
    SENTINEL_ASSIGN_OR_RETURN(int number, Number(failing == 2), "inner");
    static_cast<void>(number);
  }
  const auto nested = [&]() -> Result<int> {
    SENTINEL_RETURN_IF_ERROR(Number(failing == 3));
    return 0;
  };
  SENTINEL_RETURN_IF_ERROR(nested());
  if (failing == 4) {
    return sentinel::Fail(kNotFound);  // not a macro: the guard leaves it as it is
  }
  return 0;
}

// What a failure of Guarded() carries: the nearest FileName, whether a Line is attached, and how
// many FileNames are, as its verbose form shows them; or "ok".
inline std::string Carried(const Result<int>& result) {
  if (result.has_value()) {
    return "ok";
  }
  const Error& err = result.error();
  const auto* file = sentinel::Find<sentinel::FileName>(err);
  std::string carried = file != nullptr ? file->value : "no file";
  carried += sentinel::Find<Line>(err) != nullptr ? ", a line" : "";
  const std::string verbose = sentinel::Verbose(err).Text();
  int files = 0;
  for (std::size_t at = verbose.find("= /"); at != std::string::npos;
       at = verbose.find("= /", at + 1)) {
    ++files;
  }
  return carried + ", " + std::to_string(files) + " files" +
         (sentinel::Matches(err, kNotFound) ? "" : ", not kNotFound");
}

TEST(ContextTest, TheGuardAttachesItsValuesToEveryFailureThatTheMacrosPassOn) {
  struct Case {
    int failing;
    const char* carried;
    int made;  // how many times the guards' values were made
  };
  const std::array<Case, 5> cases{{
      {0, "ok", 0},
      {1, "/first, 1 files", 1},
      {2, "/second, a line, 1 files", 2},
      // The lambda's macro adds the guard's values, and the macro that passes its failure on
      // adds them again.
      {3, "/second, 2 files", 2},
      {4, "no file, 0 files", 0},
  }};
  for (const Case& c : cases) {
    int made = 0;
    EXPECT_EQ(Carried(Guarded(c.failing, made)), c.carried) << c.failing;
    EXPECT_EQ(made, c.made) << c.failing;
  }
}

#if defined(__cpp_impl_coroutine)
// A coroutine that runs at once to its end, and keeps what it returns.
template <class T>
class Eager {
 public:
  struct promise_type {
    std::optional<T> value;
    Eager get_return_object() {
      return Eager(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_value(T returned) { value.emplace(std::move(returned)); }
    void unhandled_exception() { throw; }
  };
  explicit Eager(std::coroutine_handle<promise_type> handle) noexcept : handle_(handle) {}
  Eager(const Eager&) = delete;
  Eager& operator=(const Eager&) = delete;
  Eager(Eager&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Eager& operator=(Eager&&) = delete;
  ~Eager() {
    if (handle_) {
      handle_.destroy();
    }
  }
  T Get() { return std::move(*handle_.promise().value); }

 private:
  std::coroutine_handle<promise_type> handle_;
};

// Of internal linkage: clang 14 cannot give the debug information of an inline coroutine that
// ASan instruments ("cannot represent a difference across sections").
static Eager<Result<int>> Coroutine(int failing) {
  SENTINEL_CO_RETURN_IF_ERROR(Number(failing == 1));
  SENTINEL_CO_RETURN_IF_ERROR(Number(failing == 2), "second");
  SENTINEL_CO_ASSIGN_OR_RETURN(int number, Number(failing == 3));
  SENTINEL_CO_ASSIGN_OR_RETURN(int again, Number(failing == 4), Line{4});
  co_return number + again;
}

TEST(ContextTest, TheCoroutineMacrosPassTheFailureOnWithCoReturn) {
  EXPECT_EQ(Coroutine(0).Get().value(), 14);
  EXPECT_EQ(Coroutine(1).Get().error()->Error(), "not found");
  EXPECT_EQ(Coroutine(2).Get().error()->Error(), "second: not found");
  EXPECT_EQ(Coroutine(3).Get().error()->Error(), "not found");
  const Result<int> fourth = Coroutine(4).Get();
  ASSERT_FALSE(fourth.has_value());
  EXPECT_NE(sentinel::Find<Line>(fourth.error()), nullptr);
}
#endif

TEST(ContextTest, TryHandleGivesTheValueOfABodysExpectedOrHandlesItsError) {
  const auto run = [](bool fail) {
    return sentinel::TryHandle([fail] { return Number(fail); },
                               [](sentinel::Matching<kNotFound>) { return -1; },
                               [](sentinel::ErrorRef) { return -2; });
  };
  EXPECT_EQ(run(false), 7);
  EXPECT_EQ(run(true), -1);
  EXPECT_EQ(sentinel::TryHandle([]() -> Result<void> { return {}; }, [] { return 3; }), 0);
}

}  // namespace context_test

#endif  // SENTINEL_MATCH_TESTS_CONTEXT_TEST_H_
