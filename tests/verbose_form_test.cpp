// The verbose form: one line per error reached, each after the error that wraps it, with its
// kind, its own part of the text, attached values and where it was made; shared errors once.

#include <algorithm>
#include <array>
#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <version>

#include <gtest/gtest.h>

#if defined(__cpp_lib_format)
#include <format>
#endif

#include "sentinel/owned_errors.h"
#include "test_kinds.h"

namespace {

using sentinel::Error;
using sentinel::ErrorRef;
using sentinel::Verbose;

// What the verbose form says of where an error made on `line` of this file was made: nothing
// where std::source_location is missing.
std::string At(unsigned line) {
#if defined(__cpp_lib_source_location)
  return std::string(" at ").append(__FILE__).append(":").append(std::to_string(line));
#else
  static_cast<void>(line);
  return "";
#endif
}

// A value that has no operator<< and no formatter.
struct Unprintable {
  int value = 0;
};

TEST(VerboseFormTest, AChainIsOneLinePerErrorEachIndentedUnderItsWrap) {
  const unsigned made = __LINE__ + 1;
  Error err = sentinel::MakeError<test_kinds::Coded>(404);
  const unsigned opened = __LINE__ + 1;
  err = sentinel::Wrap(std::move(err), "open /x.conf");
  const unsigned loaded = __LINE__ + 1;
  err = sentinel::Wrap(std::move(err), "loading config /x.conf");
  EXPECT_EQ(Verbose(err).Text(), "sentinel::Wrap \"loading config /x.conf\"" + At(loaded) +
                                     "\n  sentinel::Wrap \"open /x.conf\"" + At(opened) +
                                     "\n    test_kinds::Coded \"coded\"" + At(made));
  // The plain form stays the text alone.
  std::ostringstream plain;
  plain << err;
  EXPECT_EQ(plain.str(), "loading config /x.conf: open /x.conf: coded");
}

TEST(VerboseFormTest, AJoinListsEachErrorItJoinsInOrder) {
  const unsigned line = __LINE__ + 1;
  const Error err = sentinel::Join(sentinel::Wrap(sentinel::ErrId, "first"), sentinel::ErrTest);
  EXPECT_EQ(Verbose(err).Text(), "sentinel::Join" + At(line) + "\n  sentinel::Wrap \"first\"" +
                                     At(line) +
                                     "\n    sentinel::SentinelError \"Wrong ID\""
                                     "\n  sentinel::SentinelError \"Wrong Test\"");
}

TEST(VerboseFormTest, AttachedValuesArePrintedWhereTheyCanBe) {
  const unsigned line = __LINE__ + 1;
  Error err = sentinel::Attach(Error(sentinel::ErrId), std::string("/x.conf"));
  err = sentinel::Attach(std::move(err), 42);
  err = sentinel::Attach(std::move(err), Unprintable{7});
  EXPECT_EQ(Verbose(err).Text(), "sentinel::Attach" + At(line + 2) + "\n  sentinel::Attach = 42" +
                                     At(line + 1) + "\n    sentinel::Attach = /x.conf" + At(line) +
                                     "\n      sentinel::SentinelError \"Wrong ID\"");

  // A value read from outside, which would otherwise start a line of its own in a log.
  const unsigned forged_line = __LINE__ + 1;
  const Error forged = sentinel::Attach(
      Error(sentinel::ErrId), std::string("/x.conf\nsentinel::Wrap \"injected\" at a\\b.cpp:1"));
  EXPECT_EQ(Verbose(forged).Text(),
            R"(sentinel::Attach = /x.conf\nsentinel::Wrap "injected" at a\\b.cpp:1)" +
                At(forged_line) + "\n  sentinel::SentinelError \"Wrong ID\"");
}

TEST(VerboseFormTest, ASharedErrorIsPrintedOnceAndReferredToAfter) {
  const unsigned line = __LINE__ + 1;
  const Error shared = sentinel::MakeError<test_kinds::Coded>(1);
  const Error diamond = sentinel::Join(sentinel::Wrap(shared, "a"), sentinel::Wrap(shared, "b"));
  EXPECT_EQ(Verbose(diamond).Text(), "sentinel::Join" + At(line + 1) + "\n  sentinel::Wrap \"a\"" +
                                         At(line + 1) + "\n    [1] test_kinds::Coded \"coded\"" +
                                         At(line) + "\n  sentinel::Wrap \"b\"" + At(line + 1) +
                                         "\n    see [1]");

  // Diamonds nested 24 deep reach 2^24 paths, and 3 * 24 + 1 errors: one line for each error,
  // and one for each second way to it.
  Error nested = sentinel::MakeError<test_kinds::Coded>(1);
  for (int level = 0; level < 24; ++level) {
    nested = sentinel::Join(sentinel::Wrap(nested, "a"), sentinel::Wrap(nested, "b"));
  }
  const std::string text = Verbose(nested).Text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n') + 1, 4 * 24 + 1);
}

TEST(VerboseFormTest, ACycleOfHandMadeKindsEndsAtTheErrorItCameFrom) {
  std::array<ErrorRef, 1> first_wraps{};
  std::array<ErrorRef, 1> second_wraps{};
  const test_kinds::WrappingError first("first", first_wraps);
  const test_kinds::WrappingError second("second", second_wraps);
  first_wraps[0] = second;
  second_wraps[0] = first;
  EXPECT_EQ(Verbose(ErrorRef(first)).Text(),
            "[1] test_kinds::WrappingError \"first\""
            "\n  test_kinds::WrappingError \"second\""
            "\n    see [1]");
}

TEST(VerboseFormTest, TextsAreQuotedOnOneLine) {
  const unsigned line = __LINE__ + 1;
  const Error err = sentinel::Describe(sentinel::ErrId, "two\nlines \"quoted\"\t\\ \x01");
  EXPECT_EQ(Verbose(err).Text(), R"(sentinel::Describe "two\nlines \"quoted\"\t\\ \x01")" +
                                     At(line) + "\n  sentinel::SentinelError \"Wrong ID\"");
}

TEST(VerboseFormTest, AnEmptyErrorAndAConstantHaveAVerboseFormToo) {
  EXPECT_EQ(Verbose(Error()).Text(), "<no error>");
  EXPECT_EQ(Verbose(ErrorRef()).Text(), "<no error>");
  EXPECT_EQ(Verbose(sentinel::ErrId).Text(), "sentinel::SentinelError \"Wrong ID\"");
  std::ostringstream out;
  out << Verbose(sentinel::ErrTest);
  EXPECT_EQ(out.str(), "sentinel::SentinelError \"Wrong Test\"");
}

#if defined(__cpp_lib_format)
TEST(VerboseFormTest, FormatGivesTheVerboseFormWithV) {
  const Error err = sentinel::Wrap(sentinel::MakeError<test_kinds::Coded>(1), "context");
  EXPECT_EQ(std::format("{:v}", err), Verbose(err).Text());
  EXPECT_EQ(std::format("{:v}", ErrorRef(err)), Verbose(ErrorRef(err)).Text());
  EXPECT_EQ(std::format("{:v}", sentinel::ErrId), Verbose(sentinel::ErrId).Text());
  EXPECT_EQ(std::format("{}", err), "context: coded");
  EXPECT_EQ(std::format("{:>10}", sentinel::ErrId), "  Wrong ID");
  // A format string read at run time can ask for "v" with more after it, which has no meaning.
  const std::string_view verbose_and_more = "{:v>10}";
  EXPECT_THROW(static_cast<void>(std::vformat(verbose_and_more, std::make_format_args(err))),
               std::format_error);
}
#endif

}  // namespace
