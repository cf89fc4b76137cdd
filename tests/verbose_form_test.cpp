// The verbose form: one line per error reached, each after the error that wraps it, with its
// kind, its own part of the text, attached values and where it was made; shared errors once.

#include <algorithm>
#include <array>
#include <cstddef>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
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

// Values printed through a Printer of their own: one that has no other way, and one whose
// operator<< the Printer is chosen over.
struct Port {
  int number = 0;
};
struct Host {
  std::string name;
  friend std::ostream& operator<<(std::ostream& out, const Host& host) {
    return out << "operator<< " << host.name;
  }
};
}  // namespace

template <>
struct sentinel::Printer<Port> {
  static void Print(std::ostream& out, const Port& port) { out << "port " << port.number; }
};
template <>
struct sentinel::Printer<Host> {
  static void Print(std::ostream& out, const Host& host) { out << "host " << host.name; }
};

namespace {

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

  // A Printer decides over operator<<, and prints what has no other way.
  const Error printed = sentinel::Attach(sentinel::Attach(sentinel::ErrId, Port{8080}), Host{"db"});
  const std::string text = Verbose(printed).Text();
  EXPECT_NE(text.find("sentinel::Attach = host db"), std::string::npos) << text;
  EXPECT_NE(text.find("sentinel::Attach = port 8080"), std::string::npos) << text;
  std::ostringstream direct;
  direct << Host{"db"};
  EXPECT_EQ(direct.str(), "operator<< db");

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

// A longer loop, come back to from the end of a chain of five at each of its errors: every error
// once, numbered where the loop comes back to it, and the line that refers to it last.
TEST(VerboseFormTest, ALoopOfHandMadeKindsAnywhereInAChainIsPrintedOnce) {
  constexpr std::array<std::string_view, 5> kTexts{"e0", "e1", "e2", "e3", "e4"};
  std::array<std::array<ErrorRef, 1>, kTexts.size()> wraps{};
  std::vector<test_kinds::WrappingError> chain;
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    chain.emplace_back(kTexts.at(i), wraps.at(i));
  }
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    wraps.at(i)[0] = chain.at(i + 1);
  }
  for (std::size_t back_to = 0; back_to < chain.size(); ++back_to) {
    wraps.back()[0] = chain.at(back_to);
    std::string expected;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      expected += std::string(2 * i, ' ') + (i == back_to ? "[1] " : "") +
                  "test_kinds::WrappingError \"" + std::string(kTexts.at(i)) + "\"\n";
    }
    expected += std::string(2 * chain.size(), ' ') + "see [1]";
    EXPECT_EQ(Verbose(ErrorRef(chain.front())).Text(), expected) << back_to;
  }
}

TEST(VerboseFormTest, TextsAreQuotedOnOneLine) {
  const unsigned line = __LINE__ + 1;
  const Error err = sentinel::Describe(sentinel::ErrId, "two\nlines \"quoted\"\t\\ \x01");
  EXPECT_EQ(Verbose(err).Text(), R"(sentinel::Describe "two\nlines \"quoted\"\t\\ \x01")" +
                                     At(line) + "\n  sentinel::SentinelError \"Wrong ID\"");
}

// Every byte and code point that would end, split or reorder a line is escaped, in a text, a
// context and an attached value alike; invalid UTF-8 byte by byte; other UTF-8 as it stands. The
// plain text stays the error's own bytes.
TEST(VerboseFormTest, WhatWouldMoveTheLineIsEscaped) {
  struct Case {
    std::string_view given;
    std::string_view shown;
  };
  // NOLINTBEGIN(misc-misleading-bidirectional): the controls are what is tested
  const auto cases = std::to_array<Case>({
      {"\x1b[31m", R"(\x1b[31m)"},  // ESC, the 7-bit CSI's start
      {"\x7f", R"(\x7f)"},          // DEL
      {"\x9b"
       "31m",
       R"(\x9b31m)"},  // the 8-bit CSI, invalid as UTF-8
      {"\xc2\x9b"
       "31m",
       R"(\u009b31m)"},  // the CSI as a code point, in UTF-8
      {"a\xc2\x85"
       "b",
       R"(a\u0085b)"},                // NEL
      {"\xe2\x80\xa8", R"(\u2028)"},  // LINE SEPARATOR
      {"\xe2\x80\xa9", R"(\u2029)"},  // PARAGRAPH SEPARATOR
      {"\xe2\x80\xae"
       "txt",
       R"(\u202etxt)"},                             // RIGHT-TO-LEFT OVERRIDE
      {"\xe2\x80\x8f", R"(\u200f)"},                // RIGHT-TO-LEFT MARK
      {"\xe2\x81\xa6", R"(\u2066)"},                // LEFT-TO-RIGHT ISOLATE
      {"\xd8\x9c", R"(\u061c)"},                    // ARABIC LETTER MARK
      {"\xc0\xaf", R"(\xc0\xaf)"},                  // an overlong slash
      {"\xed\xa0\x80", R"(\xed\xa0\x80)"},          // a surrogate
      {"\xf4\x90\x80\x80", R"(\xf4\x90\x80\x80)"},  // past U+10FFFF
      {"\xe2\x80", R"(\xe2\x80)"},                  // cut short
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa5", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa5"},
  });
  // NOLINTEND(misc-misleading-bidirectional)
  for (const Case& c : cases) {
    const std::string given(c.given);
    const Error described = sentinel::Describe(sentinel::ErrId, given);
    const Error wrapped = sentinel::Wrap(sentinel::ErrId, given);
    const Error attached = sentinel::Attach(Error(sentinel::ErrId), given);
    const std::string quoted = "\"" + std::string(c.shown) + "\"";
    EXPECT_EQ(Verbose(described).Text().substr(0, 19 + quoted.size()),
              "sentinel::Describe " + quoted)
        << c.shown;
    EXPECT_EQ(Verbose(wrapped).Text().substr(0, 15 + quoted.size()), "sentinel::Wrap " + quoted)
        << c.shown;
    EXPECT_EQ(Verbose(attached).Text().substr(0, 19 + c.shown.size()),
              "sentinel::Attach = " + std::string(c.shown))
        << c.shown;
    EXPECT_EQ(described->Error(), given) << c.shown;
  }
}

// A value whose printing throws is shown as a marker that says so: the verbose form, written in
// a destructor or a noexcept path, throws nothing but std::bad_alloc.
struct ThrowsWhenPrinted {};
std::ostream& operator<<(std::ostream& /*out*/, const ThrowsWhenPrinted& /*value*/) {
  throw std::runtime_error("no printer\n here");
}
struct ThrowsAnInt {};
std::ostream& operator<<(std::ostream& /*out*/, const ThrowsAnInt& /*value*/) {
  throw 7;  // NOLINT(hicpp-exception-baseclass): what a careless printer might throw
}

TEST(VerboseFormTest, AValueWhosePrintingThrowsIsMarked) {
  const Error err = sentinel::Attach(sentinel::Attach(Error(sentinel::ErrId), ThrowsWhenPrinted{}),
                                     ThrowsAnInt{});
  std::string text;
  EXPECT_NO_THROW(text = Verbose(err).Text());
  EXPECT_EQ(text.rfind("sentinel::Attach = <unprintable: an exception of unknown type>", 0), 0U)
      << text;
  EXPECT_NE(text.find("sentinel::Attach = <unprintable: no printer\\n here>"), std::string::npos)
      << text;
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
