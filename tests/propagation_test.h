// Fail(), the propagation macros, Attach() and Find<T>(), with sentinel::Error and with the result
// type that the file which includes this one names: namespace `expected_under_test` has
// `expected` and `unexpected`.

#ifndef SENTINEL_MATCH_TESTS_PROPAGATION_TEST_H_
#define SENTINEL_MATCH_TESTS_PROPAGATION_TEST_H_

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "sentinel/owned_errors.h"
#include "test_kinds.h"

namespace propagation_test {

using sentinel::Error;

inline constexpr sentinel::SentinelError kNotFound{"not found"};

template <class T>
using Result = expected_under_test::expected<T, Error>;

inline std::string Printed(sentinel::ErrorRef err) {
  std::ostringstream out;
  out << err;
  return out.str();
}

// Calls that fail or succeed as asked, counting how often they are evaluated.
struct Source {
  int calls = 0;
  Error Check(bool fail) {
    ++calls;
    return fail ? Error(kNotFound) : Error();
  }
  Result<std::string> Name(bool fail) {
    ++calls;
    if (fail) {
      return sentinel::Fail(test_kinds::Coded{7});
    }
    return std::string("root");
  }
  Result<std::unique_ptr<int>> Owned(bool fail) {
    ++calls;
    if (fail) {
      return sentinel::Fail(kNotFound);
    }
    return std::make_unique<int>(42);
  }
  Result<std::pair<std::string, int>> Entry(bool fail) {
    ++calls;
    if (fail) {
      return sentinel::Fail(kNotFound);
    }
    return std::pair<std::string, int>("port", 8080);
  }
};

// Every form of the macros, in a function whose result is an Error (R = Error) or an expected
// (R = Result<int>), given a source that fails at the step `failing` (0 for none).
template <class R>
R Checks(Source& source, int failing) {
  SENTINEL_RETURN_IF_ERROR(source.Check(failing == 1));
  SENTINEL_RETURN_IF_ERROR(source.Check(failing == 2), "step " + std::to_string(2));
  SENTINEL_RETURN_IF_ERROR(source.Name(failing == 3));
  SENTINEL_RETURN_IF_ERROR(source.Name(failing == 4), "naming");
  SENTINEL_ASSIGN_OR_RETURN(auto name, source.Name(failing == 5));
  SENTINEL_ASSIGN_OR_RETURN((const auto& [key, port]), source.Entry(failing == 6), "entry");
  std::unique_ptr<int> owned;
  SENTINEL_ASSIGN_OR_RETURN(owned, source.Owned(failing == 7), "owning");
  if (name != "root" || key != "port") {
    return sentinel::Fail(sentinel::ErrTest);
  }
  if constexpr (std::is_same_v<R, Error>) {
    return port == 8080 && *owned == 42 ? Error() : Error(sentinel::ErrTest);
  } else {
    return port + *owned;
  }
}
inline Error ChecksAsError(Source& source, int failing) { return Checks<Error>(source, failing); }
inline Result<int> ChecksAsExpected(Source& source, int failing) {
  return Checks<Result<int>>(source, failing);
}

// Each step of the functions above that can fail, what their callers get when it does, and
// how many calls were made by then: each call once, and none after the one that failed.
struct Step {
  int failing;
  int calls;
  const char* text;
  bool coded;  // a test_kinds::Coded failed, and not kNotFound
};
inline const std::vector<Step>& FailingSteps() {
  static const std::vector<Step> steps{
      {1, 1, "not found", false},
      {2, 2, "step 2: not found", false},
      {3, 3, "coded", true},
      {4, 4, "naming: coded", true},
      {5, 5, "coded", true},
      {6, 6, "entry: not found", false},
      {7, 7, "owning: not found", false},
  };
  return steps;
}

TEST(PropagationTest, TheMacrosGoOnWhenNothingFails) {
  Source as_error;
  const Error err = ChecksAsError(as_error, 0);
  EXPECT_FALSE(err) << Printed(err);
  EXPECT_EQ(as_error.calls, 7);
  Source as_expected;
  const Result<int> result = ChecksAsExpected(as_expected, 0);
  EXPECT_EQ(result.value_or(0), 8080 + 42);
  EXPECT_EQ(as_expected.calls, 7);
}

TEST(PropagationTest, TheMacrosReturnWhatFailedToAnError) {
  for (const Step& step : FailingSteps()) {
    Source source;
    const Error err = ChecksAsError(source, step.failing);
    EXPECT_EQ(source.calls, step.calls) << step.failing;
    EXPECT_EQ(Printed(err), step.text);
    EXPECT_EQ(sentinel::Matches(err, kNotFound), !step.coded) << step.failing;
    EXPECT_EQ(sentinel::Find<test_kinds::Coded>(err) != nullptr, step.coded) << step.failing;
  }
}

TEST(PropagationTest, TheMacrosReturnWhatFailedToAnExpected) {
  for (const Step& step : FailingSteps()) {
    Source source;
    const Result<int> result = ChecksAsExpected(source, step.failing);
    EXPECT_EQ(source.calls, step.calls) << step.failing;
    const Error err = result.has_value() ? Error() : result.error();
    EXPECT_EQ(Printed(err), step.text);
    EXPECT_EQ(sentinel::Matches(err, kNotFound), !step.coded) << step.failing;
  }
}

// A macro that adds context makes its wrap where it stands; one that adds none passes the
// error on as it was made.
template <class R>
R PassesOnWithContext(Source& source, bool assign, unsigned& line) {
  if (assign) {
    line = __LINE__ + 1;
    SENTINEL_ASSIGN_OR_RETURN(const std::string name, source.Name(true), "naming");
    return sentinel::Fail(sentinel::ErrTest);
  }
  line = __LINE__ + 1;
  SENTINEL_RETURN_IF_ERROR(source.Name(true), "naming");
  return sentinel::Fail(sentinel::ErrTest);
}

inline unsigned LineOf(const Error& err) {
  const sentinel::SourceLocation* const where = sentinel::SourceOf(err);
  return where == nullptr ? 0U : where->Line();
}

TEST(PropagationTest, AMacroThatAddsContextRecordsWhereItStands) {
  for (const bool assign : {false, true}) {
    Source source;
    unsigned as_error_line = 0;
    unsigned as_expected_line = 0;
    const auto err = PassesOnWithContext<Error>(source, assign, as_error_line);
    const auto result = PassesOnWithContext<Result<int>>(source, assign, as_expected_line);
    ASSERT_FALSE(result.has_value());
#if defined(__cpp_lib_source_location)
    EXPECT_EQ(LineOf(err), as_error_line) << assign;
    EXPECT_EQ(LineOf(result.error()), as_expected_line) << assign;
#else
    EXPECT_EQ(LineOf(err) + LineOf(result.error()), 0U) << assign;
#endif
  }
}

// Without context, what the caller gets is the error as it was made, in Source::Name().
TEST(PropagationTest, AMacroWithoutContextPassesOnWhereTheErrorWasMade) {
  Source source;
  const Error passed = ChecksAsError(source, 3);
  const Error made = source.Name(true).error();
  EXPECT_EQ(LineOf(passed), LineOf(made));
#if defined(__cpp_lib_source_location)
  EXPECT_NE(LineOf(made), 0U);
#endif
}

// A use as the whole body of an if and of a loop, where a statement may stand.
// NOLINTBEGIN(*-braces-around-statements): statements without braces are what is tested
inline Error FirstFailure(Source& source, const std::vector<bool>& fails, bool check) {
  if (check)
    SENTINEL_RETURN_IF_ERROR(source.Check(fails.front()));
  else
    return Error(sentinel::ErrTest);
  for (const bool fail : fails) SENTINEL_RETURN_IF_ERROR(source.Check(fail), "in the loop");
  return {};
}
// NOLINTEND(*-braces-around-statements)

TEST(PropagationTest, ReturnIfErrorIsOneStatement) {
  Source source;
  EXPECT_EQ(Printed(FirstFailure(source, {false, false, true, false}, true)),
            "in the loop: not found");
  EXPECT_EQ(source.calls, 4);
  EXPECT_EQ(Printed(FirstFailure(source, {true}, true)), "not found");
  EXPECT_EQ(Printed(FirstFailure(source, {true}, false)), "Wrong Test");
  EXPECT_FALSE(FirstFailure(source, {false, false}, true));
}

// An expected that holds a reference into itself, a temporary of the caller's.
struct Holder {
  Result<int> held;
  [[nodiscard]] const Result<int>& Get() const { return held; }
};
inline Holder Load(bool fail) {
  return fail ? Holder{sentinel::Fail(kNotFound)} : Holder{Result<int>(41)};
}

// The holder dies at the end of each statement: what `lhs` refers to is the macro's own copy.
inline Result<int> ThroughATemporary(bool fail) {
  SENTINEL_ASSIGN_OR_RETURN(auto&& value, Load(fail).Get());
  SENTINEL_ASSIGN_OR_RETURN(const auto& same, Load(fail).Get(), "again");
  return value + same;
}

TEST(PropagationTest, AssignOrReturnKeepsTheExpectedItself) {
  EXPECT_EQ(ThroughATemporary(false).value_or(0), 82);
  const Result<int> failed = ThroughATemporary(true);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(Printed(failed.error()), "not found");
}

// Uses inside the expression of another, through a lambda: each names its own variables, which
// a build with -Wshadow and -Werror, as this one is, would refuse to compile otherwise.
inline Error Nested(Source& source, bool fail) {
  SENTINEL_RETURN_IF_ERROR(
      [&]() -> Result<int> {
        SENTINEL_ASSIGN_OR_RETURN(auto name, source.Name(fail), "inner");
        SENTINEL_RETURN_IF_ERROR(source.Check(false));
        return static_cast<int>(name.size());
      }(),
      "outer");
  return {};
}

TEST(PropagationTest, UsesNestInsideOneAnother) {
  Source source;
  EXPECT_FALSE(Nested(source, false));
  EXPECT_EQ(Printed(Nested(source, true)), "outer: inner: coded");
  EXPECT_EQ(source.calls, 3);
}

TEST(PropagationTest, FailReturnsAConstantWithoutAllocatingAndAnyOtherError) {
  const auto constant = []() -> Result<int> { return sentinel::Fail(kNotFound); }();
  ASSERT_FALSE(constant.has_value());
  EXPECT_EQ(&*constant.error(), &kNotFound);

  Error owned = sentinel::MakeError<test_kinds::Coded>(3);
  const sentinel::ErrorValue* const value = &*owned;
  const auto moved = [&]() -> Result<std::string> { return sentinel::Fail(std::move(owned)); }();
  ASSERT_FALSE(moved.has_value());
  EXPECT_EQ(&*moved.error(), value);

  const Error made = []() -> Error { return sentinel::Fail(test_kinds::Coded{5}); }();
  const auto* const coded = sentinel::Find<test_kinds::Coded>(made);
  EXPECT_TRUE(coded != nullptr && coded->Code() == 5);
}

// A copy of the nearest value of type T attached to `err`, or none.
template <class T>
std::optional<T> Attached(sentinel::ErrorRef err) {
  const T* const found = sentinel::Find<T>(err);
  return found != nullptr ? std::optional<T>(*found) : std::nullopt;
}

TEST(PropagationTest, AttachedValuesChangeNeitherTextNorMatching) {
  const Error cause = sentinel::Wrap(test_kinds::Coded{2}, "open");
  const Error attached = sentinel::Attach(sentinel::Wrap(sentinel::Attach(cause, 1), "loading"), 7);
  EXPECT_EQ(Printed(sentinel::Attach(cause, 1)), "open: coded");
  EXPECT_EQ(Printed(attached), "loading: open: coded");
  EXPECT_TRUE(sentinel::Matches(attached, test_kinds::Coded{2}));
  EXPECT_FALSE(sentinel::Matches(attached, kNotFound));
  EXPECT_NE(sentinel::Find<test_kinds::Coded>(attached), nullptr);
  EXPECT_FALSE(sentinel::Attach(Error(), std::string("lost")));
}

TEST(PropagationTest, AttachedValuesAreFoundNearestFirst) {
  const Error with_path = sentinel::Attach(Error(kNotFound), std::string("/etc/app.conf"));
  const Error with_both = sentinel::Attach(sentinel::Wrap(with_path, "loading"), 7);
  const Error nearer = sentinel::Attach(with_both, std::string("/etc/other.conf"));
  EXPECT_EQ(Attached<std::string>(with_path), "/etc/app.conf");
  EXPECT_EQ(Attached<std::string>(nearer), "/etc/other.conf");
  EXPECT_EQ(Attached<std::string>(with_both), "/etc/app.conf");
  EXPECT_EQ(Attached<int>(nearer), 7);
  EXPECT_EQ(Attached<int>(with_path), std::nullopt);
  EXPECT_EQ(Attached<double>(nearer), std::nullopt);
  EXPECT_EQ(Attached<std::string>(sentinel::ErrId), std::nullopt);
  const Error joined = sentinel::Join(Error(kNotFound), sentinel::Attach(Error(kNotFound), 9));
  EXPECT_EQ(Attached<int>(joined), 9);
}

// What Attach() keeps is what Find<T>() gives back: a text as a std::string, a pointer that the
// caller keeps alive as itself, and a cv-qualified T as a T.
TEST(PropagationTest, AttachKeepsWhatFindCanGiveBack) {
  const char* const path = "/etc/app.conf";
  const Error literal = sentinel::Attach(Error(kNotFound), "/x.conf");
  const Error pointer = sentinel::Attach(Error(kNotFound), path);
  const Error null_text = sentinel::Attach(Error(kNotFound), static_cast<const char*>(nullptr));
  EXPECT_EQ(Attached<std::string>(literal), "/x.conf");
  EXPECT_EQ(Attached<const std::string>(pointer), "/etc/app.conf");
  EXPECT_EQ(Attached<std::string>(null_text), "");
  EXPECT_EQ(Attached<const char*>(literal), std::nullopt);
  static const int kSettings = 5;
  const Error unowned = sentinel::Attach(Error(kNotFound), sentinel::Unowned(&kSettings));
  EXPECT_EQ(Attached<const int*>(unowned), &kSettings);
}

TEST(PropagationTest, AMoveOnlyValueIsAttached) {
  const Error move_only = sentinel::Attach(Error(kNotFound), std::make_unique<int>(4));
  const auto* const owned = sentinel::Find<std::unique_ptr<int>>(move_only);
  EXPECT_TRUE(owned != nullptr && *owned != nullptr && **owned == 4);
}

TEST(PropagationTest, AttachedValuesAreReadOnManyThreadsAtOnce) {
  const Error shared = sentinel::Attach(sentinel::Wrap(Error(kNotFound), "lookup"), 1234);
  std::vector<std::thread> threads;
  std::vector<int> found(8, 0);
  for (std::size_t t = 0; t < found.size(); ++t) {
    threads.emplace_back([&shared, &found, t] {
      for (int i = 0; i < 1000; ++i) {
        const Error copy = sentinel::Attach(shared, static_cast<int>(t));
        const int* const nearest = sentinel::Find<int>(copy);
        const int* const below = sentinel::Find<int>(shared);
        const bool as_documented = nearest != nullptr && *nearest == static_cast<int>(t) &&
                                   below != nullptr && *below == 1234 &&
                                   copy->Error() == "lookup: not found";
        found[t] += as_documented ? 1 : 0;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const int count : found) {
    EXPECT_EQ(count, 1000);
  }
}

}  // namespace propagation_test

#endif  // SENTINEL_MATCH_TESTS_PROPAGATION_TEST_H_
