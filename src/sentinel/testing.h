// sentinel/testing.h: GoogleTest matchers for errors, for the tests of code that returns them.
// Only a test that uses GoogleTest and gMock includes it; the library itself never does.
//
//   IsOk()              holds no error: an empty Error or ErrorRef, or an expected with a value.
//   MatchesError(t)     holds an error that matches t, as Matches() decides.
//   HasError<K>(m)      the nearest error of kind K among those it reaches, or the nearest
//                       value of type K attached to it, satisfies the matcher m.
//   HasText(m)          holds an error whose text satisfies the matcher m.
//   IsOkAndHolds(m)     an expected that holds a value which satisfies the matcher m.
//
// Each takes an Error, an ErrorRef, or an expected whose error is an Error (std::expected or
// tl::expected). Where an expectation fails, the message gives the error in its verbose form
// (see Verbose), which names every error it reaches, its kind, its attached values and where it
// was made:
//
//   EXPECT_THAT(LoadConfig("/x.conf"), sentinel::testing::MatchesError(kNotFound));
//
//   Value of: LoadConfig("/x.conf")
//   Expected: holds an error that matches "not found"
//     Actual: loading config /x.conf: permission denied, whose error is
//   sentinel::Wrap "loading config /x.conf" at config.cpp:31
//     test::Denied "permission denied" at files.cpp:12
//
// GoogleTest prints an expected whose error is an Error as its value, or as its error's verbose
// form, never as raw bytes: this header gives it a PrintTo(). A value is printed with its
// Printer (see Printer<T>), its operator<<, or else its std::formatter where <format> exists.

#ifndef SENTINEL_ERRORS_TESTING_H_
#define SENTINEL_ERRORS_TESTING_H_

#include <gmock/gmock.h>

#include <concepts>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include "owned_errors.h"

#if defined(__cpp_lib_format)
#include <format>
#endif

namespace sentinel {
inline namespace v1 {
namespace internal {

// The error that a matcher's argument holds, and the Error that keeps it, where there is one:
// that one also tells where each value it owns was made.
struct HeldError {
  ErrorRef err;
  const Error* owned = nullptr;

  [[nodiscard]] std::string VerboseText() const {
    return owned != nullptr ? Verbose(*owned).Text() : Verbose(err).Text();
  }
};

template <std::same_as<Error> Owned>
HeldError HeldBy(const Owned& err) noexcept {
  return {err, &err};
}
inline HeldError HeldBy(ErrorRef err) noexcept { return {err}; }
template <ExpectedOfError Result>
HeldError HeldBy(const Result& result) noexcept {
  return result.has_value() ? HeldError{} : HeldBy(result.error());
}

// What a failed expectation shows of the error: its verbose form, on lines of its own.
inline void ExplainError(const HeldError& held, ::testing::MatchResultListener* listener) {
  if (listener->IsInterested()) {
    *listener << "whose error is\n" << held.VerboseText();
  }
}

class IsOkMatcher {
 public:
  template <class Actual>
  bool MatchAndExplain(const Actual& actual, ::testing::MatchResultListener* listener) const {
    const HeldError held = HeldBy(actual);
    if (!held.err) {
      return true;
    }
    ExplainError(held, listener);
    return false;
  }
  // NOLINTBEGIN(readability-convert-member-functions-to-static): what gMock calls on a matcher
  void DescribeTo(std::ostream* out) const { *out << "holds no error"; }
  void DescribeNegationTo(std::ostream* out) const { *out << "holds an error"; }
  // NOLINTEND(readability-convert-member-functions-to-static)
};

// The target is kept: an Error's copy, or a handle to an object that outlives the matcher, a
// constant above all.
class MatchesErrorMatcher {
 public:
  explicit MatchesErrorMatcher(Error target) noexcept : owned_(std::move(target)) {}
  explicit MatchesErrorMatcher(ErrorRef target) noexcept : borrowed_(target) {}

  template <class Actual>
  bool MatchAndExplain(const Actual& actual, ::testing::MatchResultListener* listener) const {
    const HeldError held = HeldBy(actual);
    if (Matches(held.err, Target())) {
      return true;
    }
    ExplainError(held, listener);
    return false;
  }
  void DescribeTo(std::ostream* out) const { Describe(*out, "holds an error that matches "); }
  void DescribeNegationTo(std::ostream* out) const {
    Describe(*out, "holds no error that matches ");
  }

 private:
  [[nodiscard]] ErrorRef Target() const noexcept { return owned_ ? ErrorRef{owned_} : borrowed_; }
  // The target, and which rules can match it where only some of them can: a target of a kind
  // without equality is matched only by rule 3, and one of the library's own kinds only by
  // being that error or wrapping it.
  void Describe(std::ostream& out, const char* what) const {
    out << what;
    const ErrorRef target = Target();
    if (!target) {
      out << kNoErrorText;
      return;
    }
    out << '"' << target->Error() << '"';
    const Equality equality = target->KindInfo().equality;
    if (equality == Equality::kNone) {
      out << " (of a kind without operator==, which no other error equals: only an error that"
             " counts as it, or whose Is() says so, matches it)";
    } else if (equality == Equality::kByIdentity) {
      out << " (an error equal to itself alone: only it, a copy of its Error, an error that"
             " wraps it, or one that counts as it, matches it)";
    }
  }

  Error owned_;
  ErrorRef borrowed_;
};

// Prints a value as a failed expectation shows it: with its Printer, its operator<<, or else its
// std::formatter, and as GoogleTest prints what has none of them.
template <class T>
void PrintValue(const T& value, std::ostream* out) {
  if constexpr (requires { Printer<T>::Print(*out, value); }) {
    Printer<T>::Print(*out, value);
#if defined(__cpp_lib_format)
  } else if constexpr (!requires { *out << value; } &&
                       std::is_default_constructible_v<std::formatter<T, char>>) {
    *out << std::format("{}", value);
#endif
  } else {
    ::testing::internal::UniversalPrint(value, out);
  }
}

// Whether `part` of what a matcher's argument holds (its text, or what HasError<T>() found)
// satisfies `matcher`; where not, the message says what `part` is, what `matcher` said of it, and
// the error's verbose form.
template <class Part>
bool PartMatches(const ::testing::Matcher<const Part&>& matcher, const Part& part,
                 const std::string& name, const HeldError& held,
                 ::testing::MatchResultListener* listener) {
  ::testing::StringMatchResultListener inner;
  if (matcher.MatchAndExplain(part, &inner)) {
    return true;
  }
  if (listener->IsInterested()) {
    std::ostringstream printed;
    PrintValue(part, &printed);
    *listener << "whose " << name << " is " << printed.str();
    if (!inner.str().empty()) {
      *listener << ", " << inner.str();
    }
    *listener << ", and ";
  }
  ExplainError(held, listener);
  return false;
}

template <class Kind>
class HasErrorMatcher {
 public:
  explicit HasErrorMatcher(::testing::Matcher<const Kind&> matcher)
      : matcher_(std::move(matcher)) {}

  template <class Actual>
  bool MatchAndExplain(const Actual& actual, ::testing::MatchResultListener* listener) const {
    const HeldError held = HeldBy(actual);
    const Kind* const found = Find<Kind>(held.err);
    if (found == nullptr) {
      if (listener->IsInterested()) {
        *listener << "which holds no " << ::testing::internal::GetTypeName<Kind>() << ", ";
      }
      ExplainError(held, listener);
      return false;
    }
    return PartMatches(matcher_, *found, ::testing::internal::GetTypeName<Kind>(), held, listener);
  }
  void DescribeTo(std::ostream* out) const {
    *out << "holds a " << ::testing::internal::GetTypeName<Kind>() << " that ";
    matcher_.DescribeTo(out);
  }
  void DescribeNegationTo(std::ostream* out) const {
    *out << "holds no " << ::testing::internal::GetTypeName<Kind>() << " that ";
    matcher_.DescribeTo(out);
  }

 private:
  ::testing::Matcher<const Kind&> matcher_;
};

class HasTextMatcher {
 public:
  explicit HasTextMatcher(::testing::Matcher<const std::string&> matcher)
      : matcher_(std::move(matcher)) {}

  template <class Actual>
  bool MatchAndExplain(const Actual& actual, ::testing::MatchResultListener* listener) const {
    const HeldError held = HeldBy(actual);
    if (!held.err) {
      *listener << "which holds no error";
      return false;
    }
    return PartMatches(matcher_, std::string(held.err->Error()), "text", held, listener);
  }
  void DescribeTo(std::ostream* out) const {
    *out << "holds an error whose text ";
    matcher_.DescribeTo(out);
  }
  void DescribeNegationTo(std::ostream* out) const {
    *out << "holds no error whose text ";
    matcher_.DescribeTo(out);
  }

 private:
  ::testing::Matcher<const std::string&> matcher_;
};

// Takes the value type from the expected it is matched against, so that one matcher serves
// expecteds of any value type.
template <class Inner>
class IsOkAndHoldsMatcher {
 public:
  explicit IsOkAndHoldsMatcher(Inner matcher) : matcher_(std::move(matcher)) {}

  template <class Result>
  operator ::testing::Matcher<Result>() const {  // NOLINT(google-explicit-constructor)
    using Expected = std::remove_cvref_t<Result>;
    static_assert(ExpectedOfError<Expected>,
                  "sentinel::testing::IsOkAndHolds(m): matches an expected whose error is a "
                  "sentinel::Error");
    return ::testing::Matcher<Result>(new Implementation<Expected, Result>(matcher_));
  }

 private:
  template <class Expected, class Result>
  class Implementation final : public ::testing::MatcherInterface<Result> {
    using Value = typename Expected::value_type;

   public:
    explicit Implementation(const Inner& matcher)
        : matcher_(::testing::MatcherCast<const Value&>(matcher)) {}

    bool MatchAndExplain(Result actual, ::testing::MatchResultListener* listener) const override {
      if (!actual.has_value()) {
        ExplainError(HeldBy(actual), listener);
        return false;
      }
      ::testing::StringMatchResultListener inner;
      if (matcher_.MatchAndExplain(*actual, &inner)) {
        return true;
      }
      if (listener->IsInterested()) {
        std::ostringstream value;
        PrintValue(*actual, &value);
        *listener << "which holds " << value.str();
        if (!inner.str().empty()) {
          *listener << ", " << inner.str();
        }
      }
      return false;
    }
    void DescribeTo(std::ostream* out) const override {
      *out << "holds a value that ";
      matcher_.DescribeTo(out);
    }
    void DescribeNegationTo(std::ostream* out) const override {
      *out << "holds an error, or a value that ";
      matcher_.DescribeNegationTo(out);
    }

   private:
    ::testing::Matcher<const Value&> matcher_;
  };

  Inner matcher_;
};

}  // namespace internal

// How GoogleTest prints an expected whose error is an Error, which it finds by the Error among
// the expected's arguments: its value, or its error's verbose form.
template <internal::ExpectedOfError Result>
void PrintTo(const Result& result, std::ostream* out) {
  if (result.has_value()) {
    if constexpr (std::is_void_v<typename Result::value_type>) {
      *out << "a value";
    } else {
      internal::PrintValue(*result, out);
    }
  } else {
    *out << "an error:\n" << internal::HeldBy(result).VerboseText();
  }
}

namespace testing {

// IsOk()
//
// Matches an Error or ErrorRef that is empty, and an expected that holds a value.
inline auto IsOk() { return ::testing::MakePolymorphicMatcher(internal::IsOkMatcher{}); }

// MatchesError()
//
// Matches what holds an error that matches `target`, as Matches(err, target) decides: what
// holds no error matches only an empty target. The matcher keeps a copy of an Error target, and
// of a kind's value given as a temporary, `MatchesError(Coded{404})`; any other target, a
// constant above all, must outlive it. A temporary of a kind without operator== does not
// compile: no error would equal the matcher's copy of it. Where a target can be matched by only
// some rules (a constant of a kind without equality, one of the library's own errors, equal to
// itself alone), the matcher's description says which.
template <std::same_as<Error> Owned>
auto MatchesError(const Owned& target) {
  return ::testing::MakePolymorphicMatcher(internal::MatchesErrorMatcher(target));
}
template <MovedErrorValue Kind>
auto MatchesError(Kind&& target) {
  static_assert(std::equality_comparable<std::remove_const_t<Kind>>,
                "sentinel::testing::MatchesError(target): the target's kind has no operator==, "
                "so no error equals this copy of it, and only an error whose own Is() says so "
                "would match; give the kind an operator==, match a constant of it, or use "
                "HasError<Kind>(matcher) to check the error of that kind that is there");
  return ::testing::MakePolymorphicMatcher(
      internal::MatchesErrorMatcher(Error{std::forward<Kind>(target)}));
}
inline auto MatchesError(ErrorRef target) {
  return ::testing::MakePolymorphicMatcher(internal::MatchesErrorMatcher(target));
}

// HasError<Kind>()
//
// Matches what holds an error that reaches an error of kind Kind, nearest first as Find<Kind>()
// looks, or, for a Kind that is not an error kind, a value of type Kind attached to it, and
// where that error or value satisfies `matcher` (anything, if none is given):
//
//   EXPECT_THAT(err, sentinel::testing::HasError<ParseFailed>(
//                        ::testing::Property(&ParseFailed::Line, 12)));
//   EXPECT_THAT(err, sentinel::testing::HasError<std::string>("/x.conf"));
template <class Kind, class Inner = decltype(::testing::_)>
auto HasError(Inner matcher = ::testing::_) {
  return ::testing::MakePolymorphicMatcher(
      internal::HasErrorMatcher<Kind>(::testing::MatcherCast<const Kind&>(std::move(matcher))));
}

// HasText()
//
// Matches what holds an error whose text, as Error() gives it, satisfies `matcher`: a string, or
// any matcher of a std::string, `HasText(::testing::HasSubstr("not found"))`.
template <class Inner>
auto HasText(Inner matcher) {
  return ::testing::MakePolymorphicMatcher(
      internal::HasTextMatcher(::testing::MatcherCast<const std::string&>(std::move(matcher))));
}

// IsOkAndHolds()
//
// Matches an expected whose error is an Error that holds a value which satisfies `matcher`, a
// value or any matcher of one: `EXPECT_THAT(Port("x.conf"), IsOkAndHolds(8080));`. Where it
// fails, the message gives the value, or the error's verbose form.
template <class Inner>
auto IsOkAndHolds(Inner matcher) {
  return internal::IsOkAndHoldsMatcher<Inner>(std::move(matcher));
}

}  // namespace testing
}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_TESTING_H_
