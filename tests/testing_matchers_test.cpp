// The GoogleTest matchers of <sentinel/testing.h>: what they accept, for each type that holds an
// error, and what a failed expectation says.

#include <string>
#include <utility>
#include <version>
#if defined(__cpp_lib_expected)
#include <expected>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <tl/expected.hpp>

#include "sentinel/owned_errors.h"
#include "sentinel/testing.h"
#include "test_kinds.h"

namespace {

using sentinel::Error;
using sentinel::ErrorRef;
using sentinel::testing::HasError;
using sentinel::testing::HasText;
using sentinel::testing::IsOk;
using sentinel::testing::IsOkAndHolds;
using sentinel::testing::MatchesError;
using ::testing::Not;

using Result = tl::expected<int, Error>;

// The 404 error sits one wrap down, so a matcher that looked only at the outermost error would
// miss it.
Error NotFound() {
  return sentinel::Wrap(sentinel::MakeError<test_kinds::Coded>(404), "loading /x.conf");
}

TEST(TestingMatchersTest, EachMatcherTakesAnErrorAHandleAndAnExpected) {
  const Error failed = NotFound();
  const Result failed_result = tl::unexpected(NotFound());
  const Result worked = 7;

  EXPECT_THAT(Error(), IsOk());
  EXPECT_THAT(ErrorRef(), IsOk());
  EXPECT_THAT(worked, IsOk());
  EXPECT_THAT(failed, Not(IsOk()));
  EXPECT_THAT(ErrorRef(failed), Not(IsOk()));
  EXPECT_THAT(failed_result, Not(IsOk()));

  // A separate object from the error inside `failed`, with the same code, so a match cannot rest
  // on the two sharing an address.
  const test_kinds::Coded not_found{404};
  EXPECT_THAT(failed, MatchesError(not_found));
  EXPECT_THAT(ErrorRef(failed), MatchesError(not_found));
  EXPECT_THAT(failed_result, MatchesError(not_found));
  EXPECT_THAT(failed, Not(MatchesError(sentinel::ErrId)));
  // Success holds no error, so it matches no real target; the next line shows that an empty target
  // does match an empty error.
  EXPECT_THAT(worked, Not(MatchesError(not_found)));
  EXPECT_THAT(Error(), MatchesError(ErrorRef()));
  // An Error target, and a kind's temporary value, are kept by the matcher.
  EXPECT_THAT(failed, MatchesError(sentinel::MakeError<test_kinds::Coded>(404)));
  // The temporary Coded dies at the end of this statement while the matcher is used after it, so
  // the matcher must own its target; a kept reference would dangle.
  const auto matches_404 = MatchesError(test_kinds::Coded{404});
  EXPECT_THAT(failed, matches_404);
  // The description quotes the target's text, which does not show the code 404.
  EXPECT_EQ(::testing::DescribeMatcher<Error>(matches_404),
            "holds an error that matches \"coded\"");

  EXPECT_THAT(failed, HasError<test_kinds::Coded>());
  EXPECT_THAT(failed_result,
              HasError<test_kinds::Coded>(::testing::Property(&test_kinds::Coded::Code, 404)));
  // The kind is found here, but the inner matcher rejects its code, 404 against 500; below, the
  // kind itself is absent.
  EXPECT_THAT(failed,
              Not(HasError<test_kinds::Coded>(::testing::Property(&test_kinds::Coded::Code, 500))));
  EXPECT_THAT(failed, Not(HasError<test_kinds::PlainError>()));
  EXPECT_THAT(worked, Not(HasError<test_kinds::Coded>()));

  // HasError also finds an attached value by its type: std::string is found and then compared,
  // while int fails because no int was attached.
  const Error attached = sentinel::Attach(NotFound(), std::string("/x.conf"));
  EXPECT_THAT(attached, HasError<std::string>("/x.conf"));
  EXPECT_THAT(attached, HasError<std::string>(::testing::StartsWith("/x")));
  EXPECT_THAT(attached, Not(HasError<std::string>("/y.conf")));
  EXPECT_THAT(attached, Not(HasError<int>()));
}

#if defined(__cpp_lib_expected)
TEST(TestingMatchersTest, TheStandardExpectedIsAcceptedToo) {
  const std::expected<int, Error> failed = std::unexpected(NotFound());
  const std::expected<int, Error> worked = 7;
  EXPECT_THAT(worked, IsOk());
  EXPECT_THAT(failed, Not(IsOk()));
  EXPECT_THAT(failed, MatchesError(test_kinds::Coded{404}));
  EXPECT_THAT(worked, Not(MatchesError(test_kinds::Coded{404})));
  EXPECT_THAT(failed,
              HasError<test_kinds::Coded>(::testing::Property(&test_kinds::Coded::Code, 404)));
  // EXPECT_NONFATAL_FAILURE passes when its statement gives exactly one non-fatal failure whose
  // message contains the given text.
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(failed, IsOk()),
                          "whose error is\n" + sentinel::Verbose(failed.error()).Text());
}
#endif

TEST(TestingMatchersTest, AFailedExpectationGivesTheVerboseForm) {
  const Error failed = NotFound();
  // Taken from the error itself, because the verbose form can include a file path and line that a
  // literal would have to follow.
  const std::string verbose = sentinel::Verbose(failed).Text();
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(failed, IsOk()), "whose error is\n" + verbose);
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(failed, MatchesError(sentinel::ErrId)),
                          "Expected: holds an error that matches \"Wrong ID\"");
  // Each check looks for one substring, so the same expectation fails a second time to find the
  // verbose form.
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(failed, MatchesError(sentinel::ErrId)), verbose);
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(failed, HasError<test_kinds::PlainError>()),
                          "which holds no test_kinds::PlainError, whose error is\n" + verbose);
  // Finds the Coded error and then rejects its code, so the message has to explain the inner
  // mismatch, with the actual 404, before it gives the verbose form.
  const auto code_500 =
      HasError<test_kinds::Coded>(::testing::Property(&test_kinds::Coded::Code, 500));
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(failed, code_500),
                          "whose test_kinds::Coded is coded, whose given property is 404");
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(failed, code_500), "and whose error is\n" + verbose);
}

// IsOkAndHolds() and HasText(): the value, or the text, matched by a value or any matcher, and
// what fails said as the value or the error's verbose form.
TEST(TestingMatchersTest, IsOkAndHoldsMatchesTheValueAndHasTextTheText) {
  const Result worked = 7;
  const Result failed = tl::unexpected(NotFound());
  EXPECT_THAT(worked, IsOkAndHolds(7));
  EXPECT_THAT(worked, IsOkAndHolds(::testing::Gt(5)));
  EXPECT_THAT(worked, Not(IsOkAndHolds(8)));
  EXPECT_THAT(failed, Not(IsOkAndHolds(::testing::_)));
  const tl::expected<std::string, Error> named = std::string("root");
  EXPECT_THAT(named, IsOkAndHolds(::testing::StartsWith("ro")));
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(worked, IsOkAndHolds(8)), "which holds 7");
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(failed, IsOkAndHolds(8)),
                          "whose error is\n" + sentinel::Verbose(failed.error()).Text());

  EXPECT_THAT(NotFound(), HasText("loading /x.conf: coded"));
  EXPECT_THAT(failed, HasText(::testing::HasSubstr("/x.conf")));
  EXPECT_THAT(ErrorRef(sentinel::ErrId), HasText("Wrong ID"));
  EXPECT_THAT(Error(), Not(HasText(::testing::_)));
  EXPECT_THAT(worked, Not(HasText(::testing::_)));
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(NotFound(), HasText("coded")),
                          "whose text is \"loading /x.conf: coded\"");
}

// A value attached to an error, in a failed expectation of HasError<T>(), prints through its
// Printer, not as the bytes GoogleTest shows of what has no operator<<.
struct Port {
  int number = 0;
  friend bool operator==(const Port&, const Port&) = default;
};
}  // namespace

template <>
struct sentinel::Printer<Port> {
  static void Print(std::ostream& out, const Port& port) { out << "port " << port.number; }
};

namespace {

TEST(TestingMatchersTest, AnAttachedValuePrintsThroughItsPrinter) {
  const Error err = sentinel::Attach(NotFound(), Port{8080});
  EXPECT_THAT(err, HasError<Port>(Port{8080}));
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(err, HasError<Port>(Port{80})),
                          "Port is port 8080, and whose error is");
}

// GoogleTest prints an expected of an Error as its value or its error's verbose form.
TEST(TestingMatchersTest, AnExpectedPrintsAsItsValueOrItsErrorsVerboseForm) {
  const Result worked = 7;
  const Result failed = tl::unexpected(NotFound());
  EXPECT_EQ(::testing::PrintToString(worked), "7");
  EXPECT_EQ(::testing::PrintToString(failed),
            "an error:\n" + sentinel::Verbose(failed.error()).Text());
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(failed, IsOk()), "Actual: an error:\nsentinel::Wrap");
}

// An error made by the library is matched by itself and its copies, and by nothing made apart
// from it; a text attached as a literal is found as a std::string.
TEST(TestingMatchersTest, AnErrorMatchesItself) {
  const Error failed = NotFound();
  const Result failed_result = tl::unexpected(failed);
  EXPECT_THAT(failed, MatchesError(failed));
  EXPECT_THAT(failed_result, MatchesError(failed));
  EXPECT_THAT(sentinel::Wrap(failed, "above"), MatchesError(failed));
  EXPECT_THAT(NotFound(), Not(MatchesError(failed)));
  EXPECT_THAT(sentinel::Attach(failed, "/x.conf"), HasError<std::string>("/x.conf"));
}

// Where a target can be matched by only some rules, the description says which.
TEST(TestingMatchersTest, TheMatchersSayWhichRulesCanMatchTheirTarget) {
  static constexpr test_kinds::OpaqueError kOpaque{"opaque"};
  EXPECT_EQ(::testing::DescribeMatcher<Error>(MatchesError(kOpaque)),
            "holds an error that matches \"opaque\" (of a kind without operator==, which no other "
            "error equals: only an error that counts as it, or whose Is() says so, matches it)");
  EXPECT_EQ(::testing::DescribeMatcher<Error>(MatchesError(NotFound())),
            "holds an error that matches \"loading /x.conf: coded\" (an error equal to itself "
            "alone: only it, a copy of its Error, an error that wraps it, or one that counts as "
            "it, matches it)");
}

TEST(TestingMatchersTest, TheMatchersDescribeThemselves) {
  // A second argument of true asks for the negated description, the one printed for Not(IsOk()).
  EXPECT_EQ(::testing::DescribeMatcher<Error>(IsOk()), "holds no error");
  EXPECT_EQ(::testing::DescribeMatcher<Error>(IsOk(), true), "holds an error");
  EXPECT_EQ(::testing::DescribeMatcher<Error>(MatchesError(sentinel::ErrTest)),
            "holds an error that matches \"Wrong Test\"");
  // The type's name comes from GoogleTest because the spelling of std::string differs between
  // compilers and standard libraries.
  EXPECT_EQ(
      ::testing::DescribeMatcher<Error>(HasError<std::string>("x")),
      "holds a " + ::testing::internal::GetTypeName<std::string>() + " that is equal to \"x\"");
}

}  // namespace
